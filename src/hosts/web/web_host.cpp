// The page host (Emscripten).
#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>

#include "platform/screen_dump.h"

namespace k1804 {
namespace {

constexpr double kLookIntervalMs = host_timing::kLookInterval.count();
// During a run the page gets the processor back (to draw, to take keys)
// about 60 times a second.
constexpr double kFrameIntervalMs = host_timing::kFrameInterval.count();
// Character 7: the BIOS bell.
constexpr int kBellHz = 896, kBellMs = 250;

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

bool WebHost::CursorPhase() const {
  return static_cast<long long>(Now() / host_timing::kCursorPhaseMs) % 2 == 0;
}

bool WebHost::BlinkPhase() const {
  return static_cast<long long>(Now() / host_timing::kBlinkPhaseMs) % 2 == 0;
}

int WebHost::MillisecondsToNextPhase() const {
  return host_timing::kCursorPhaseMs -
         static_cast<int>(static_cast<long long>(Now()) % host_timing::kCursorPhaseMs) + 1;
}

bool WebHost::NeedsRedraw() const {
  if (!drawnValid_ || graphics_ != drawnGraphics_) return true;
  if (graphics_) return frame_ && frame_->pixels != drawnFrame_.pixels;
  if (!screen_) return false;
  if (screen_->cells != drawnText_.cells || screen_->cursorVisible != drawnText_.cursorVisible ||
      screen_->cursorColumn != drawnText_.cursorColumn ||
      screen_->cursorRow != drawnText_.cursorRow)
    return true;
  if (SideShown() != drawnSideShown_ || (SideShown() && side_->Current() != drawnSide_))
    return true;
  return CursorPhase() != drawnCursorPhase_ || BlinkPhase() != drawnBlinkPhase_;
}

void WebHost::Redraw() {
  int width = kTextImageWidth, height = kTextImageHeight;
  if (graphics_) {
    width = kGraphicsWidth;
    height = kGraphicsHeight;
    if (frame_) {
      std::transform(frame_->pixels.begin(), frame_->pixels.end(), rgba_.begin(),
                     [](uint8_t color) { return kCanvasPalette[color & 15]; });
      drawnFrame_.pixels = frame_->pixels;
    }
  } else {
    drawnCursorPhase_ = CursorPhase();
    drawnBlinkPhase_ = BlinkPhase();
    if (screen_) {
      TextRenderOptions options;
      options.drawCursor = drawnCursorPhase_;
      options.blinkingVisible = drawnBlinkPhase_;
      RenderTextScreen(*screen_, textImage_, options);
      drawnText_ = *screen_;
    } else {
      textImage_.pixels.fill(0);
    }
    drawnSideShown_ = SideShown();
    std::vector<uint8_t> side;
    if (drawnSideShown_) {
      drawnSide_ = side_->Current();
      side = RenderSidePanel(drawnSide_, drawnBlinkPhase_);
    }
    width = ComposeTextPicture(textImage_, drawnSideShown_ ? &side : nullptr, rgba_,
                               [](uint8_t color) { return kCanvasPalette[color & 15]; });
  }
  drawnGraphics_ = graphics_;
  drawnValid_ = true;
  k1804_page_present(rgba_.data(), width, height);
}

void WebHost::ShowText(const TextScreen& screen) {
  screen_ = &screen;
  if (!graphics_ && NeedsRedraw()) Redraw();
}

bool WebHost::EnterGraphics() {
  graphics_ = true;
  drawnValid_ = false;
  return true;
}

void WebHost::ShowGraphics(const Framebuffer& frame) {
  frame_ = &frame;
  if (graphics_ && NeedsRedraw()) Redraw();
}

void WebHost::LeaveGraphics() {
  graphics_ = false;
  drawnValid_ = false;
}

void WebHost::TakeKeys(KeyQueue& keys) {
  while (!inbox_.Empty()) keys.PushByte(inbox_.Pop());
}

void WebHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  double now = Now();
  if (timeout.count() <= 0) {
    ++polls_;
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
    if (!keys.Empty()) break;
    now = Now();
    if (!forever && now >= deadline) break;
    int waitMs = std::min(MillisecondsToNextPhase(), host_timing::kWakeUpCapMs);
    if (!forever) waitMs = std::min(waitMs, static_cast<int>(deadline - now) + 1);
    k1804_page_wait(waitMs);
  }
  lastLook_ = lastYield_ = Now();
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
