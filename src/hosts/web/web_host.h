#pragma once
// The page host: the text screen and the diagrams drawn on the page's canvas,
// keys from the page, the speaker through Web Audio. The program's blocking
// waits sleep here (Asyncify), so that the browser keeps running meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/picture_host.h"

namespace k1804 {

class WebHost final : public PictureHost {
 public:
  WebHost();
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  int PollInterval() const override { return host_timing::kPollInterval; }
  void EndSession(const TextScreen& finalScreen) override;

  // Keys that the page delivered and the program has not taken yet.
  KeyQueue& inbox() { return inbox_; }
  // " 100/30", " bell", … in order, as the script host records them.
  const std::vector<std::string>& sounds() const { return sounds_; }
  // How often the console polled the host (each poll stands for
  // PollInterval() cycles of an automatic run), for the benchmark.
  double polls() const { return polls_; }

 private:
  // The canvas: 640x480 with the diagrams, 640x400 with the text screen,
  // 960x400 with the study panel beside it (Ctrl-F7).
  void Redraw() override;
  BlinkPhases PhasesNow() const override;
  void TakeKeys(KeyQueue& keys);

  std::vector<uint32_t> rgba_;  // the canvas's pixels, R G B A bytes
  KeyQueue inbox_;
  std::vector<std::string> sounds_;
  double polls_ = 0;
  double lastLook_ = 0;  // ms, the page's clock
  double lastYield_ = 0;
};

}  // namespace k1804
