// What the step-back history costs: a checkpoint, taking back through a
// stretch made again, and the bytes the ring holds once 10 000 cycles can be
// taken back. (The automatic run with the history on is BM_TerminalAutomaticRun.)
#include <benchmark/benchmark.h>

#include "bench_programs.h"
#include "machine/cycle.h"
#include "run/cycle_history.h"

namespace k1804::bench {
namespace {

void BM_HistoryCheckpoint(benchmark::State& state) {
  auto p = Load(LoopingProgram());
  CycleHistory history;
  for (auto _ : state) {
    ++p->run.CyclesInRun;  // a new cycle each time, as in a run
    history.Record(*p);
  }
  state.counters["bytes_per_checkpoint"] = sizeof(CycleHistory::Checkpoint);
}
BENCHMARK(BM_HistoryCheckpoint);

// Checkpoints every 256 cycles, as an automatic run's batches leave them at
// most; one take-back makes up to 255 cycles again.
void BM_TakeBackThroughABatch(benchmark::State& state) {
  auto p = Load(LoopingProgram());
  CycleHistory history;
  uint64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    history.Clear();
    p->run.CyclesInRun = 0;
    history.Record(*p);
    const CycleRun run = RunCycles(p->machine, p->pathMarks, p->store, 256);
    p->run.CyclesInRun = static_cast<uint32_t>(run.cycles);
    state.ResumeTiming();
    benchmark::DoNotOptimize(history.TakeBack(*p));
    made += 255;
  }
  state.counters["cycles_made_again"] = benchmark::Counter(static_cast<double>(made),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TakeBackThroughABatch);

// The worst case for memory: a checkpoint at every cycle (step mode).
void BM_HistoryBytesAt10000Cycles(benchmark::State& state) {
  auto p = Load(LoopingProgram());
  CycleHistory history;
  for (auto _ : state) {
    history.Clear();
    for (uint32_t cycle = 0; cycle < 10000; ++cycle) {
      p->run.CyclesInRun = cycle;
      history.Record(*p);
    }
  }
  state.counters["bytes"] = static_cast<double>(history.BytesHeld());
}
BENCHMARK(BM_HistoryBytesAt10000Cycles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k1804::bench
