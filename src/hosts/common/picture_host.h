#pragma once
// What the window and the page share: each draws its whole picture afresh
// (the text screen with the study panel beside it, or the diagrams) when
// something it shows has changed, and blinks the cursor and the blinking
// characters by its clock.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/host.h"
#include "platform/text_image.h"

namespace k1804 {

// Whether the cursor and the blinking characters are showing.
struct BlinkPhases {
  bool cursor = true;
  bool blinking = true;
  bool operator==(const BlinkPhases&) const = default;
};

// The phases at a clock reading of ms milliseconds.
BlinkPhases BlinkPhasesAt(uint64_t ms);
// How long a wait at that reading may sleep before the cursor changes.
int MillisecondsToNextPhase(uint64_t ms);

struct PictureSize {
  int width = 0, height = 0;
};

class PictureHost : public Host {
 public:
  void ShowText(const TextScreen& screen) final;
  bool EnterGraphics() final;
  void ShowGraphics(const Framebuffer& frame) final;
  void LeaveGraphics() final;
  void AttachSidePanel(const SidePanel* panel) final { side_ = panel; }
  bool graphicsMode() const { return graphics_; }

 protected:
  // Composes the picture and shows it.
  virtual void Redraw() = 0;
  virtual BlinkPhases PhasesNow() const = 0;

  // Whether the picture would differ from the one last composed.
  bool NeedsRedraw() const;
  // The next NeedsRedraw is true: what the host showed has been lost.
  void ForgetDrawn() { drawnValid_ = false; }
  // In graphics mode before the first frame: there is nothing to compose.
  bool AwaitingFrame() const { return graphics_ && !frame_; }
  // The picture as it stands, each colour number through the palette, into
  // the first width x height words of out (grown when it is smaller); noted
  // as drawn. The diagrams are 640x480 (and left as they were in out while
  // AwaitingFrame), the text screen 640x400 or 960x400 with the panel.
  PictureSize ComposePicture(std::vector<uint32_t>& out, const std::array<uint32_t, 16>& palette);

 private:
  bool SideShown() const { return side_ && side_->toggled(); }
  int ComposeText(std::vector<uint32_t>& out, const std::array<uint32_t, 16>& palette);

  bool graphics_ = false;
  const TextScreen* screen_ = nullptr;
  const Framebuffer* frame_ = nullptr;
  const SidePanel* side_ = nullptr;

  // What was composed last, to tell whether a redraw would change anything.
  TextScreen drawnText_;
  decltype(Framebuffer::pixels) drawnPixels_{};
  SideCells drawnSide_{};
  bool drawnSideShown_ = false;
  BlinkPhases drawnPhases_;
  bool drawnGraphics_ = false;
  bool drawnValid_ = false;

  TextImage textImage_;
};

}  // namespace k1804
