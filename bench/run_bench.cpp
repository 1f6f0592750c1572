// An automatic run through the whole interactive path: the script host, the
// editor loop, RunMicroprogram with its per-cycle poll and screen writes.
#include <benchmark/benchmark.h>

#include "hosts/script/script_host.h"
#include "machine/cycle.h"

namespace k1804 {
namespace {

// R0 := R0 + 1, jump to itself: never finishes.
constexpr const char* kLoopRow = "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 0 1 1 0 0 1 Enter ";

void BM_InteractiveAutomaticRun(benchmark::State& state) {
  const long polls = state.range(0);
  const std::string keys = std::string("Space ") + kLoopRow +
                           "F6 F6 Idle:" + std::to_string(polls) + " Esc";
  const auto tokens = ParseKeyTokens(keys);
  for (auto _ : state) {
    ScriptSession s = RunScript(tokens);
    benchmark::DoNotOptimize(s.program->machine.RegisterFile[0]);
  }
  // One poll per cycle: the run makes about as many cycles as the Idle polls.
  state.SetItemsProcessed(state.iterations() * polls);
}
BENCHMARK(BM_InteractiveAutomaticRun)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The same microprogram on the bare cycle, for comparison in the same run.
void BM_BareCycleSameProgram(benchmark::State& state) {
  const long cycles = state.range(0);
  MicroprogramStore store;
  store.ControlStore[0] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 1,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  FindLastUsedRow(store);
  for (auto _ : state) {
    MachineState m;
    PathMarks marks;
    for (long i = 0; i < cycles; ++i) {
      BeginCycle(m, marks, store);
      FinishCycle(m, marks);
    }
    benchmark::DoNotOptimize(m.RegisterFile[0]);
  }
  state.SetItemsProcessed(state.iterations() * cycles);
}
BENCHMARK(BM_BareCycleSameProgram)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804
