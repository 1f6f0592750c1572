// `k1804 run` end to end on a microprogram that never finishes, its output
// thrown away: without --trace against the bare cycle loop, with --trace
// against formatting the same lines without writing them. Each in turns with
// its reference on one CPU; the ratios are of rates (cycles or lines per second).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include "bench_support.h"

namespace k1804::bench {
namespace {

constexpr uint64_t kCycles = 100'000'000;

// Seconds of `k1804 run` on the looping program, or a negative value when it failed.
double RunCommandSeconds(const std::string& file, bool trace) {
  std::vector<std::string> arguments = {"run", file, "--max-cycles", std::to_string(kCycles)};
  if (trace) arguments.push_back("--trace");
  const Clock::time_point start = Clock::now();
  const ChildExit exit = RunQuietly(arguments);
  if (!WIFEXITED(exit.status) || WEXITSTATUS(exit.status) != 0) return -1;
  return Seconds(exit.at - start);
}

void BM_RunCommand(benchmark::State& state) {
  ScratchDirectory directory;
  const std::string file = WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  std::vector<double> rates, references, ratios;
  for (auto _ : state) {
    const PinnedToThisCpu pinned;
    const double before = BareLoopRate(kCycles / 2);
    const double seconds = RunCommandSeconds(file, false);
    const double after = BareLoopRate(kCycles / 2);
    if (seconds < 0) {
      state.SkipWithError("k1804 run failed");
      return;
    }
    rates.push_back(double(kCycles) / seconds);
    references.push_back((before + after) / 2);
    ratios.push_back(rates.back() / references.back());
  }
  state.counters["cycles_per_second"] = Median(rates);
  state.counters["reference_per_second"] = Median(references);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_RunCommand)->Iterations(3)->Repetitions(1)->Unit(benchmark::kMillisecond);

// About 56 GB of trace and 40 seconds: one run is long enough to even out.
void BM_RunCommandTrace(benchmark::State& state) {
  ScratchDirectory directory;
  const std::string file = WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  for (auto _ : state) {
    const PinnedToThisCpu pinned;
    const double before = FormattingRate(kCycles / 20);
    const double seconds = RunCommandSeconds(file, true);
    const double after = FormattingRate(kCycles / 20);
    if (seconds < 0) {
      state.SkipWithError("k1804 run --trace failed");
      return;
    }
    const double rate = double(kCycles) / seconds, reference = (before + after) / 2;
    state.counters["lines_per_second"] = rate;
    state.counters["reference_per_second"] = reference;
    state.counters["ratio"] = rate / reference;
  }
}
BENCHMARK(BM_RunCommandTrace)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
