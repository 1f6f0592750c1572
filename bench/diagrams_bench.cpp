// The diagram screens: drawing a screen, repainting after a step, and what a
// visit (enter, one step, switch, leave) costs in time and resident memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "diagrams/diagram_drawing.h"
#include "diagrams/diagrams.h"
#include "run_screen/reset.h"

namespace k1804 {
namespace {

class KeysHost : public Host {
 public:
  std::string keys;
  void ShowText(const TextScreen&) override {}
  bool EnterGraphics() override { return true; }
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override {}
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& queue) override {
    if (timeout.count() == 0) return;
    if (keys.empty()) throw SessionEnded{0};
    queue.PushByte(static_cast<uint8_t>(keys.front()));
    keys.erase(0, 1);
  }
  void Beep(int, int) override {}
  void Bell() override {}
};

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

std::unique_ptr<Program> MachineAfterAStep(Host* host) {
  auto p = std::make_unique<Program>(host);
  ResetMachine(*p, true);
  p->store.ControlStore[0][15] = 1;  // IS 1
  p->store.ControlStore[0][6] = 1;   // CA 2: continue
  FindLastUsedRow(p->store);
  return p;
}

void BM_DrawAluScreen(benchmark::State& state) {
  auto p = MachineAfterAStep(nullptr);
  for (auto _ : state) {
    DrawAluDiagram(*p);
    ShowAluValues(*p);
    ShowAluPaths(*p);
    benchmark::DoNotOptimize(p->graphics.frame().pixels.data());
  }
}
BENCHMARK(BM_DrawAluScreen);

void BM_RepaintAluAfterStep(benchmark::State& state) {
  auto p = MachineAfterAStep(nullptr);
  DrawAluDiagram(*p);
  for (auto _ : state) {
    ShowAluValues(*p);
    ShowAluPaths(*p);
    benchmark::DoNotOptimize(p->graphics.frame().pixels.data());
  }
}
BENCHMARK(BM_RepaintAluAfterStep);

void BM_RepaintSequencerAfterStep(benchmark::State& state) {
  auto p = MachineAfterAStep(nullptr);
  DrawSequencerDiagram(*p);
  for (auto _ : state) {
    ShowSequencerValues(*p);
    ShowSequencerPaths(*p);
    benchmark::DoNotOptimize(p->graphics.frame().pixels.data());
  }
}
BENCHMARK(BM_RepaintSequencerAfterStep);

// A visit: F7, Space, Enter, Esc. The counter shows how resident memory grew
// over all visits of the run (it should stay at 0).
void BM_VisitDiagrams(benchmark::State& state) {
  KeysHost host;
  auto p = MachineAfterAStep(&host);
  host.keys = " \r\x1b";
  ShowStructureDiagrams(*p);
  const long before = ResidentKiB();
  for (auto _ : state) {
    host.keys = " \r\x1b";
    ShowStructureDiagrams(*p);
  }
  state.counters["rss_growth_KiB"] = static_cast<double>(ResidentKiB() - before);
}
BENCHMARK(BM_VisitDiagrams)->Iterations(20000);

}  // namespace
}  // namespace k1804

BENCHMARK_MAIN();
