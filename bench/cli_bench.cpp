// `k1804 run` end to end on a microprogram that never finishes, without and
// with --trace, its output thrown away. Compare with BM_Cycle_Looping (the
// bare cycle loop) and BM_TraceLine (formatting the trace, nothing written).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include "bench_support.h"

namespace k1804::bench {
namespace {

void BM_RunCommand(benchmark::State& state) {
  const uint64_t cycles = static_cast<uint64_t>(state.range(0));
  const bool trace = state.range(1) != 0;
  ScratchDirectory directory;
  const std::string file = WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  std::vector<std::string> arguments = {"run", file, "--max-cycles", std::to_string(cycles)};
  if (trace) arguments.push_back("--trace");
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const ChildExit exit = RunQuietly(arguments);
    if (!WIFEXITED(exit.status) || WEXITSTATUS(exit.status) != 0) {
      state.SkipWithError("k1804 run failed");
      return;
    }
    state.SetIterationTime(Seconds(exit.at - start));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cycles));
}
BENCHMARK(BM_RunCommand)
    ->ArgNames({"cycles", "trace"})
    ->Args({100'000'000, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// About 56 GB of trace and 40 seconds: one run is long enough to even out.
BENCHMARK(BM_RunCommand)
    ->ArgNames({"cycles", "trace"})
    ->Args({100'000'000, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
