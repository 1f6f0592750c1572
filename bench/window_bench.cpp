// The window host under SDL's offscreen driver: presenting a changed text
// screen and a diagram step, beside a bare SDL present of a ready picture on
// the same renderer.
#ifdef K1804_HAVE_WINDOW
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "diagrams/diagram_drawing.h"
#include "main_screen/main_screen.h"
#include "hosts/window/window_host.h"
#include "screen/primitives.h"
#include "machine/cycle.h"
#include "run_screen/reset.h"

namespace k1804::bench {
namespace {

std::unique_ptr<WindowHost> OpenOffscreen(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string whyNot;
  std::unique_ptr<WindowHost> host = WindowHost::Open(whyNot);
  if (!host) {
    state.SkipWithError(("no window: " + whyNot).c_str());
    return nullptr;
  }
  // Pictures that do not depend on the moment: only our changes redraw.
  host->FreezeBlink(true, true);
  return host;
}

void BM_WindowPresentText(benchmark::State& state) {
  auto host = OpenOffscreen(state);
  if (!host) return;
  Program p;
  p.editor.ScreenBackground = color::Green;
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.ClearTextWindow();
  DrawTitleAndKeyBar(p);
  DrawMainScreenBody(p);
  TextScreen& screen = p.console.screen();
  host->ShowText(screen);
  for (auto _ : state) {
    screen.at(40, 12).character ^= 1;  // a bit typed: one cell differs
    host->ShowText(screen);
  }
}
BENCHMARK(BM_WindowPresentText)->Unit(benchmark::kMillisecond);

void BM_WindowPresentDiagramStep(benchmark::State& state) {
  auto host = OpenOffscreen(state);
  if (!host) return;
  auto p = Load(LoopingProgram());
  ResetMachine(*p, false);
  DrawAluDiagram(*p);
  host->EnterGraphics();
  Framebuffer& frame = p->graphics.frame();
  host->ShowGraphics(frame);
  for (auto _ : state) {
    BeginCycle(p->machine, p->pathMarks, p->store);
    FinishCycle(p->machine, p->pathMarks);
    ShowAluValues(*p);
    ShowAluPaths(*p);
    frame.pixels[0] ^= 1;  // never the same picture twice
    const Clock::time_point start = Clock::now();
    host->ShowGraphics(frame);
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
}
BENCHMARK(BM_WindowPresentDiagramStep)->UseManualTime()->Unit(benchmark::kMillisecond);

// The least a present can do: colors to RGB, the texture updated, copied to
// the window and shown.
void BM_WindowBarePresent(benchmark::State& state) {
  auto host = OpenOffscreen(state);
  if (!host) return;
  SDL_Renderer* renderer = SDL_GetRenderer(host->window());
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, kGraphicsWidth,
                                           kGraphicsHeight);
  if (!texture) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  auto p = Load(LoopingProgram());
  DrawAluDiagram(*p);
  Framebuffer& frame = p->graphics.frame();
  std::vector<uint32_t> rgb(frame.pixels.size());
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  for (auto _ : state) {
    frame.pixels[0] ^= 1;
    std::transform(frame.pixels.begin(), frame.pixels.end(), rgb.begin(),
                   [](uint8_t c) { return kVgaPalette[c & 15]; });
    SDL_UpdateTexture(texture, nullptr, rgb.data(), kGraphicsWidth * 4);
    SDL_RenderClear(renderer);
    const PictureRect fit = FitPicture(width, height, kGraphicsWidth, kGraphicsHeight);
    const SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
  }
  state.counters["output_width"] = width;
  state.counters["output_height"] = height;
  SDL_DestroyTexture(texture);
}
BENCHMARK(BM_WindowBarePresent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
#endif
