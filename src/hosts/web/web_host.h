#pragma once
// The page host: the text screen and the diagrams drawn on the page's canvas,
// keys from the page, the speaker through Web Audio. The program's blocking
// waits sleep here (Asyncify), so that the browser keeps running meanwhile.
#include <cstdint>
#include <functional>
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
  // A look at the page costs far more than one at SDL's queue (a call out of
  // the wasm and the clock, and the run control's full cycle around it), so
  // the page is asked by time, not by a fixed count (TimedPollInterval: 64
  // to 16384 cycles). A fast run is then asked about once a millisecond, and
  // a run whose every cycle takes the run control's slow path (about 5 µs)
  // comes back to that within a few polls. The host yields about 60 times a
  // second.
  int PollInterval() const override { return pollInterval_; }
  void EndSession(const TextScreen& finalScreen) override;

  // Called once, at the first wait for a key: after the first screen is shown.
  void WhenFirstShown(std::function<void()> call) { firstShown_ = std::move(call); }

  // Keys that the page delivered and the program has not taken yet.
  KeyQueue& inbox() { return inbox_; }
  // " 100/30", " bell", … in order, as the script host records them.
  const std::vector<std::string>& sounds() const { return sounds_; }
  // The cycles of automatic runs so far, counted by the polls (each stands
  // for the interval the console was given at the poll before), for the
  // benchmark.
  double polledCycles() const { return polledCycles_; }

 private:
  // The canvas: 640x480 with the diagrams, 640x400 with the text screen,
  // 960x400 with the study panel beside it (Ctrl-F7).
  void Redraw() override;
  BlinkPhases PhasesNow() const override;
  void TakeKeys(KeyQueue& keys);
  // Counts the cycles the poll ends and sets the next interval by the time
  // since the last poll.
  void TunePollInterval(double now);

  std::vector<uint32_t> rgba_;  // the canvas's pixels, R G B A bytes
  KeyQueue inbox_;
  std::vector<std::string> sounds_;
  int pollInterval_ = host_timing::kPollInterval;
  int givenInterval_ = host_timing::kPollInterval;  // what the console counts down now
  double polledCycles_ = 0;
  double lastPoll_ = 0;  // ms, the page's clock
  double lastLook_ = 0;
  double lastYield_ = 0;
  std::function<void()> firstShown_;
};

}  // namespace k1804
