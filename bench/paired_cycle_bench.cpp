// The cycle loop and the lean loop over pre-decoded rows in turns on one CPU,
// a few milliseconds each, so that both see the same machine: the ratio of
// their speeds is the median of the turns'.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace k1804::bench {
namespace {

void BM_CycleBesideLean(benchmark::State& state) {
  constexpr uint64_t kTurn = 200'000;
  std::vector<double> cycleRates, leanRates, ratios;
  const PinnedToThisCpu pinned;
  for (auto _ : state) {
    const double cycle = BareLoopRate(kTurn), reference = LeanLoopRate(kTurn);
    cycleRates.push_back(cycle);
    leanRates.push_back(reference);
    ratios.push_back(cycle / reference);
  }
  state.counters["cycles_per_second"] = Median(cycleRates);
  state.counters["reference_per_second"] = Median(leanRates);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_CycleBesideLean)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
