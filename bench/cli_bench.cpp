// `k1804 run` end to end on a microprogram that never finishes, its output
// thrown away: without --trace against the lean loop of the same cycle, with
// --trace against formatting the same lines without writing them. Each in
// turns with its reference on one CPU; the ratios are of rates (cycles or
// lines per second).
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace k1804::bench {
namespace {

constexpr uint64_t kCycles = 100'000'000;

void BM_RunCommand(benchmark::State& state) {
  ScratchDirectory directory;
  const std::string file =
      WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  std::vector<double> rates, references, ratios;
  for (auto _ : state) {
    const PinnedToThisCpu pinned;
    const double before = LeanLoopRate(kCycles / 2);
    const double rate = RunCommandRate(file, kCycles);
    const double after = LeanLoopRate(kCycles / 2);
    if (rate < 0) {
      state.SkipWithError("k1804 run failed");
      return;
    }
    rates.push_back(rate);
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
  const std::string file =
      WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  for (auto _ : state) {
    const PinnedToThisCpu pinned;
    const double before = FormattingRate(kCycles / 20);
    const double rate = RunCommandRate(file, kCycles, true);
    const double after = FormattingRate(kCycles / 20);
    if (rate < 0) {
      state.SkipWithError("k1804 run --trace failed");
      return;
    }
    const double reference = (before + after) / 2;
    state.counters["lines_per_second"] = rate;
    state.counters["reference_per_second"] = reference;
    state.counters["ratio"] = rate / reference;
  }
}
BENCHMARK(BM_RunCommandTrace)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
