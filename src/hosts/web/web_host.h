#pragma once
// The page host: the text screen and the diagrams drawn on the page's canvas,
// keys from the page, the speaker through Web Audio. The program's blocking
// waits sleep here (Asyncify), so that the browser keeps running meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/host.h"
#include "platform/text_image.h"

namespace k1804 {

class WebHost final : public Host {
 public:
  WebHost();
  void ShowText(const TextScreen& screen) override;
  bool EnterGraphics() override;
  void ShowGraphics(const Framebuffer& frame) override;
  void LeaveGraphics() override;
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  int PollInterval() const override { return host_timing::kPollInterval; }
  void EndSession(const TextScreen& finalScreen) override;
  // Ctrl-F7 shows the study panel right of the text screen: 960x400.
  void AttachSidePanel(const SidePanel* panel) override { side_ = panel; }

  // Keys that the page delivered and the program has not taken yet.
  KeyQueue& inbox() { return inbox_; }
  // " 100/30", " bell", … in order, as the script host records them.
  const std::vector<std::string>& sounds() const { return sounds_; }
  bool graphicsMode() const { return graphics_; }
  // How often the console polled the host (each poll stands for
  // PollInterval() cycles of an automatic run), for the benchmark.
  double polls() const { return polls_; }

 private:
  bool CursorPhase() const;
  bool BlinkPhase() const;
  int MillisecondsToNextPhase() const;
  bool NeedsRedraw() const;
  void Redraw();
  void TakeKeys(KeyQueue& keys);
  bool SideShown() const { return side_ && side_->toggled(); }

  bool graphics_ = false;
  const TextScreen* screen_ = nullptr;
  const Framebuffer* frame_ = nullptr;

  // What the canvas shows, to tell whether a redraw would change anything.
  TextScreen drawnText_;
  Framebuffer drawnFrame_;
  bool drawnGraphics_ = false;
  bool drawnCursorPhase_ = false;
  bool drawnBlinkPhase_ = false;
  bool drawnValid_ = false;

  const SidePanel* side_ = nullptr;
  SideCells drawnSide_{};
  bool drawnSideShown_ = false;

  TextImage textImage_;
  std::vector<uint32_t> rgba_;  // the canvas's pixels, R G B A bytes
  KeyQueue inbox_;
  std::vector<std::string> sounds_;
  double polls_ = 0;
  double lastLook_ = 0;  // ms, the page's clock
  double lastYield_ = 0;
};

}  // namespace k1804
