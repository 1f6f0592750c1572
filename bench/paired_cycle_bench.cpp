// The cycle loop and the lean loop over pre-decoded rows in turns on one CPU,
// a few milliseconds each, so that both see the same machine: the ratio of
// their speeds is the median of the turns'.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "lean_cycle.h"

namespace k1804::bench {
namespace {

double LeanLoopRate(const std::array<LeanRow, 16>& rows, LeanMachine& m, uint64_t cycles) {
  const Clock::time_point start = Clock::now();
  for (uint64_t i = 0; i < cycles; ++i) {
    LeanCycle(m, rows);
    benchmark::ClobberMemory();
  }
  return double(cycles) / Seconds(Clock::now() - start);
}

void BM_CycleBesideLean(benchmark::State& state) {
  constexpr uint64_t kTurn = 200'000;
  const auto rows = Predecode(LoopingProgram());
  LeanMachine lean;
  std::vector<double> cycleRates, leanRates, ratios;
  const PinnedToThisCpu pinned;
  for (auto _ : state) {
    const double cycle = BareLoopRate(kTurn), reference = LeanLoopRate(rows, lean, kTurn);
    cycleRates.push_back(cycle);
    leanRates.push_back(reference);
    ratios.push_back(cycle / reference);
  }
  benchmark::DoNotOptimize(lean);
  state.counters["cycles_per_second"] = Median(cycleRates);
  state.counters["reference_per_second"] = Median(leanRates);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_CycleBesideLean)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
