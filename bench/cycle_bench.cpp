// The machine cycle as the run control drives it, beside a lean loop of the
// same cycle over rows decoded once beforehand.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "bench_programs.h"
#include "lean_cycle.h"
#include "run/batch_run.h"
#include "machine/cycle.h"
#include "run_screen/reset.h"

namespace k1804 {
namespace {

using bench::FinishingProgram;
using bench::LeanCycle;
using bench::LeanMachine;
using bench::LeanRun;
using bench::Load;
using bench::LoopingProgram;
using bench::Predecode;
using bench::Row;

// --- the benchmarks ---

// Batches of cycles: each iteration runs kBatch of them, and only the state
// after a batch is hidden from the optimiser.
constexpr int kBatch = 1000;

void BM_Cycle_Looping(benchmark::State& state) {
  auto p = Load(LoopingProgram());
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      BeginCycle(p->machine, p->pathMarks, p->store);
      FinishCycle(p->machine, p->pathMarks);
    }
    benchmark::DoNotOptimize(p->machine);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Cycle_Looping);

void BM_Lean_Looping(benchmark::State& state) {
  const auto rows = Predecode(LoopingProgram());
  LeanMachine m;
  for (auto _ : state) LeanRun(m, rows, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Lean_Looping);

// A short program run to its end again and again, restarted from the state a
// fresh start leaves; items are cycles.
void BM_Cycle_Finishing(benchmark::State& state) {
  auto p = Load(FinishingProgram());
  PrepareBatchRun(*p, 0);
  const MachineState start = p->machine;
  uint64_t cycles = 0;
  for (auto _ : state) {
    p->machine = start;
    do {
      BeginCycle(p->machine, p->pathMarks, p->store);
      FinishCycle(p->machine, p->pathMarks);
      ++cycles;
    } while (p->machine.MicroCounter <= p->store.LastUsedAddress);
  }
  benchmark::DoNotOptimize(p->machine);
  state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_Cycle_Finishing);

// The same as `k1804 run` does it: the data reset of the fresh start and the
// end-of-run rule included.
void BM_BatchRun_Finishing(benchmark::State& state) {
  auto p = Load(FinishingProgram());
  uint64_t cycles = 0;
  for (auto _ : state) {
    PrepareBatchRun(*p, 0);
    cycles += RunBatchCycles(*p, 1000, nullptr).cycles;
  }
  benchmark::DoNotOptimize(p->machine);
  state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_BatchRun_Finishing);

void BM_Lean_Finishing(benchmark::State& state) {
  const auto rows = Predecode(FinishingProgram());
  uint64_t cycles = 0;
  for (auto _ : state) {
    LeanMachine m;
    benchmark::DoNotOptimize(m);
    do {
      LeanCycle(m, rows);
      ++cycles;
    } while (m.MC <= 2);
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(static_cast<int64_t>(cycles));
}
BENCHMARK(BM_Lean_Finishing);

// Formatting one trace line per cycle, as `k1804 run --trace` does.
void BM_TraceLine(benchmark::State& state) {
  auto p = Load(LoopingProgram());
  std::string buffer;
  buffer.reserve(1 << 17);
  uint64_t bytes = 0, cycle = 0;
  for (auto _ : state) {
    BeginCycle(p->machine, p->pathMarks, p->store);
    const unsigned address = p->machine.MicroCounter;
    FinishCycle(p->machine, p->pathMarks);
    AppendTraceLine(buffer, ++cycle, address, *p);
    if (buffer.size() > (1 << 16)) {
      bytes += buffer.size();
      buffer.clear();
    }
  }
  benchmark::DoNotOptimize(buffer);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes + buffer.size()));
}
BENCHMARK(BM_TraceLine);

}  // namespace
}  // namespace k1804
