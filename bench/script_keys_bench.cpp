// The script host's memory against the length of its script: a session of
// 1 000 or 1 000 000 keys read from a stream, the peak resident memory it
// adds to the process measured with the peak reset just before it.
#include <benchmark/benchmark.h>

#include <fstream>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include <unistd.h>

#include "bench_support.h"
#include "hosts/script/script_host.h"

namespace k1804 {
namespace {

// "Space" then "Right Left " as often as asked, made as it is read.
class GeneratedKeys : public std::streambuf {
 public:
  explicit GeneratedKeys(long pairs) : left_(pairs) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    chunk_.clear();
    if (!started_) chunk_ = "Space ", started_ = true;
    for (; left_ > 0 && chunk_.size() < 4000; --left_) chunk_ += "Right Left ";
    if (chunk_.empty()) return traits_type::eof();
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  long left_;
  bool started_ = false;
  std::string chunk_;
};

void BM_ScriptKeysPeakMemory(benchmark::State& state) {
  const long keys = state.range(0);
  long added = 0;
  for (auto _ : state) {
    const long before = bench::StatusKiB(getpid(), "VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from now on
    GeneratedKeys generated(keys / 2);
    std::istream in(&generated);
    ScriptSession s = RunScript(std::make_unique<KeyTokenReader>(in));
    benchmark::DoNotOptimize(s.program->editor.CursorCell);
    added = bench::StatusKiB(getpid(), "VmHWM:") - before;
  }
  state.counters["keys"] = double(keys);
  state.counters["peak_added_KiB"] = double(added);
}
BENCHMARK(BM_ScriptKeysPeakMemory)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804
