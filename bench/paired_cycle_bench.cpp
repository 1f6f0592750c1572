// The cycle loop and the lean loop over pre-decoded rows in turns on one CPU,
// a few milliseconds each, so that both see the same machine: the ratio of
// their speeds is the median of the turns'.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "run/batch_run.h"

namespace k1804::bench {
namespace {

// The engine of `k1804 run` without a trace (RunBatchCycles: the translated
// rows) over the looping program from address 0; cycles per second.
double RunEngineRate(uint64_t cycles) {
  auto p = Load(LoopingProgram());
  PrepareBatchRun(*p, 0);
  const Clock::time_point start = Clock::now();
  const BatchOutcome outcome = RunBatchCycles(*p, cycles, nullptr);
  const double seconds = Seconds(Clock::now() - start);
  asm volatile("" : : "r"(p->machine.RegisterFile.data()) : "memory");
  return double(outcome.cycles) / seconds;
}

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

// The same for the engine of `k1804 run`, which takes the rows translated:
// the ratio to hold is 3 or more (a translation into straight code, the
// state in registers, reaches about 11).
void BM_RunEngineBesideLean(benchmark::State& state) {
  constexpr uint64_t kTurn = 1'000'000;
  std::vector<double> engineRates, leanRates, ratios;
  const PinnedToThisCpu pinned;
  for (auto _ : state) {
    const double engine = RunEngineRate(kTurn), reference = LeanLoopRate(kTurn);
    engineRates.push_back(engine);
    leanRates.push_back(reference);
    ratios.push_back(engine / reference);
  }
  state.counters["cycles_per_second"] = Median(engineRates);
  state.counters["reference_per_second"] = Median(leanRates);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_RunEngineBesideLean)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
