// The page host (Emscripten).
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "hosts/common/screen_dump.h"

namespace k1804 {
namespace {

constexpr double kLookIntervalMs = host_timing::kLookInterval.count();
// During a run the page gets the processor back (to draw, to take keys)
// about 60 times a second.
constexpr double kFrameIntervalMs = host_timing::kFrameInterval.count();

// 0xRRGGBB as the canvas's R G B A bytes in one little-endian word.
constexpr uint32_t CanvasWord(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

constexpr std::array<uint32_t, 16> CanvasPalette() {
  std::array<uint32_t, 16> words{};
  for (size_t i = 0; i < 16; ++i) words[i] = CanvasWord(kVgaPalette[i]);
  return words;
}
constexpr std::array<uint32_t, 16> kCanvasPalette = CanvasPalette();

double Now() { return emscripten_get_now(); }

}  // namespace
}  // namespace k1804

// The page's side (web/page.js) of the host.
EM_JS(void, k1804_page_present, (const void* pixels, int width, int height), {
  Module.k1804Page.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_JS(void, k1804_page_beep, (int hz, int ms), { Module.k1804Page.beep(hz, ms); });
EM_JS(void, k1804_page_ended, (), { Module.k1804Page.ended(); });
// Sleeps until a key arrives or the time is up.
EM_ASYNC_JS(void, k1804_page_wait, (int ms), { await Module.k1804Page.waitForKey(ms); });
// Lets the browser run its pending work (events, drawing) and comes back.
EM_ASYNC_JS(void, k1804_page_yield, (), { await Module.k1804Page.yieldToBrowser(); });

namespace k1804 {

WebHost::WebHost() {
  constexpr size_t graphics = static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight;
  constexpr size_t text = static_cast<size_t>(kTextImageWidth + kSideImageWidth) * kTextImageHeight;
  rgba_.assign(std::max(graphics, text), 0);
}

BlinkPhases WebHost::PhasesNow() const { return BlinkPhasesAt(static_cast<uint64_t>(Now())); }

void WebHost::Redraw() {
  const PictureSize size = ComposePicture(rgba_, kCanvasPalette);
  k1804_page_present(rgba_.data(), size.width, size.height);
}

void WebHost::TakeKeys(KeyQueue& keys) {
  while (!inbox_.Empty()) keys.PushByte(inbox_.Pop());
}

void WebHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  double now = Now();
  if (timeout.count() <= 0) {
    TunePollInterval(now);
    // Once per machine cycle during a run: look at most once a millisecond;
    // about 60 times a second draw and let the browser deliver its events.
    if (now - lastLook_ < kLookIntervalMs) return;
    lastLook_ = now;
    if (now - lastYield_ >= kFrameIntervalMs) {
      if (NeedsRedraw()) Redraw();
      k1804_page_yield();
      lastYield_ = Now();
    }
    TakeKeys(keys);
    return;
  }
  const bool forever = timeout == kWaitForever;
  const double deadline = forever ? 0 : now + static_cast<double>(timeout.count());
  for (;;) {
    TakeKeys(keys);
    if (NeedsRedraw()) Redraw();
    if (firstShown_) {
      const auto call = std::move(firstShown_);
      firstShown_ = nullptr;
      call();
      TakeKeys(keys);
    }
    if (!keys.Empty()) break;
    now = Now();
    if (!forever && now >= deadline) break;
    int waitMs = std::min(MillisecondsToNextPhase(static_cast<uint64_t>(Now())),
                          host_timing::kWakeUpCapMs);
    if (!forever) waitMs = std::min(waitMs, static_cast<int>(deadline - now) + 1);
    k1804_page_wait(waitMs);
  }
  lastLook_ = lastYield_ = Now();
}

void WebHost::TunePollInterval(double now) {
  // The console took PollInterval() just before this poll: givenInterval_
  // is what ran out now, pollInterval_ what it counts down next.
  polledCycles_ += givenInterval_;
  givenInterval_ = pollInterval_;
  pollInterval_ = host_timing::TimedPollInterval(pollInterval_, now - lastPoll_);
  lastPoll_ = now;
}

void WebHost::Beep(int hz, int ms) {
  sounds_.push_back(BeepRecord(hz, ms));
  k1804_page_beep(hz, ms);
}

void WebHost::Bell() {
  sounds_.push_back(kBellRecord);
  k1804_page_beep(kBellHz, kBellMs);
}

void WebHost::EndSession(const TextScreen& finalScreen) {
  ShowText(finalScreen);
  k1804_page_ended();
}

}  // namespace k1804
