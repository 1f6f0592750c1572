/*
 * Keeps the current screen, frame and panel by pointer, beside copies of what was last composed,
 * to tell whether a redraw is due. ShowText and ShowGraphics store their source, ask NeedsRedraw
 * and call the derived class's Redraw; ComposePicture then fills the pixel words and refreshes the
 * copies. Entering or leaving graphics marks the copies as no longer valid, which forces the next
 * redraw.
 */
#include "hosts/common/picture_host.h"

#include <algorithm>

namespace k1804 {

BlinkPhases BlinkPhasesAt(uint64_t ms) {
  return {(ms / host_timing::kCursorPhaseMs) % 2 == 0, (ms / host_timing::kBlinkPhaseMs) % 2 == 0};
}

int MillisecondsToNextPhase(uint64_t ms) {
  // One millisecond past the boundary, so the clock reads the new phase on waking: from 2, just
  // before a change, up to kCursorPhaseMs + 1, right on one.
  return host_timing::kCursorPhaseMs - static_cast<int>(ms % host_timing::kCursorPhaseMs) + 1;
}

void PictureHost::ShowText(const TextScreen& screen) {
  // Only the address is kept, in graphics mode too, so the screen must live as long as NeedsRedraw
  // or ComposeText may read it.
  screen_ = &screen;
  if (!graphics_ && NeedsRedraw()) Redraw();
}

bool PictureHost::EnterGraphics() {
  graphics_ = true;
  drawnValid_ = false;
  return true;
}

void PictureHost::ShowGraphics(const Framebuffer& frame) {
  frame_ = &frame;
  if (graphics_ && NeedsRedraw()) Redraw();
}

void PictureHost::LeaveGraphics() {
  graphics_ = false;
  drawnValid_ = false;
}

bool PictureHost::NeedsRedraw() const {
  if (!drawnValid_ || graphics_ != drawnGraphics_) return true;
  if (graphics_) return frame_ && frame_->pixels != drawnPixels_;
  if (!screen_) return false;
  if (screen_->cells != drawnText_.cells || screen_->cursorVisible != drawnText_.cursorVisible ||
      screen_->cursorColumn != drawnText_.cursorColumn ||
      screen_->cursorRow != drawnText_.cursorRow)
    return true;
  if (SideShown() != drawnSideShown_ || (SideShown() && side_->Current() != drawnSide_))
    return true;
  return PhasesNow() != drawnPhases_;
}

PictureSize PictureHost::ComposePicture(std::vector<uint32_t>& out,
                                        const std::array<uint32_t, 16>& palette) {
  PictureSize size{kGraphicsWidth, kGraphicsHeight};
  if (!graphics_) {
    size = {ComposeText(out, palette), kTextImageHeight};
  } else if (frame_) {
    if (out.size() < frame_->pixels.size()) out.resize(frame_->pixels.size());
    std::transform(frame_->pixels.begin(), frame_->pixels.end(), out.begin(),
                   [&](uint8_t color) { return palette[color & 15]; });
    // A copy, because the frame behind the pointer can be changed in place.
    drawnPixels_ = frame_->pixels;
  }
  drawnGraphics_ = graphics_;
  drawnValid_ = true;
  return size;
}

// The text screen with the cursor and the blinking characters in the phases
// of now, and the panel beside it when it is shown; returns the width.
int PictureHost::ComposeText(std::vector<uint32_t>& out, const std::array<uint32_t, 16>& palette) {
  // Read once, so that the cursor, the characters and the panel agree and NeedsRedraw compares
  // with the phases really drawn.
  drawnPhases_ = PhasesNow();
  if (screen_) {
    TextRenderOptions options;
    options.drawCursor = drawnPhases_.cursor;
    options.blinkingVisible = drawnPhases_.blinking;
    RenderTextScreen(*screen_, textImage_, options);
    drawnText_ = *screen_;
  } else {
    textImage_.pixels.fill(0);
  }
  drawnSideShown_ = SideShown();
  std::vector<uint8_t> side;
  if (drawnSideShown_) {
    drawnSide_ = side_->Current();
    side = RenderSidePanel(drawnSide_, drawnPhases_.blinking);
  }
  return ComposeTextPicture(textImage_, drawnSideShown_ ? &side : nullptr, out,
                            [&](uint8_t color) { return palette[color & 15]; });
}

}  // namespace k1804
