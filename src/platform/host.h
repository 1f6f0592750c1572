#pragma once
// Where the screen meets a person (or a test): a terminal, a window, a script.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/key_queue.h"
#include "platform/side_panel.h"
#include "platform/text_screen.h"

namespace k1804 {

class Framebuffer;

// Thrown by a host when the session must end at once: the script ran out of
// keys, the window was closed, the terminal hung up. Caught by the entry.
struct SessionEnded {
  int exitCode = 0;
};

// Waits forever.
constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

// The rhythm of the hosts a person sits at (terminal, window, web page).
namespace host_timing {
// Empty KeyPressed calls the console lets pass between two looks (PollInterval).
constexpr int kPollInterval = 64;
// The terminal's: sixteen times the common interval (see TerminalHost).
constexpr int kTerminalPollInterval = 16 * kPollInterval;
// How often a poll may look for keys.
constexpr std::chrono::milliseconds kLookInterval{1};
// A host that asks by time (the page) sets its interval with TimedPollInterval,
// between kPollInterval and this.
constexpr int kLongestPollInterval = 256 * kPollInterval;
// The interval after a poll that came msSinceLastPoll after the one before:
// doubled while polls come closer than half a look interval, halved while
// they come further apart than two, so that a run is asked about once a
// millisecond whatever its speed.
constexpr int TimedPollInterval(int interval, double msSinceLastPoll) {
  const double look = static_cast<double>(kLookInterval.count());
  if (msSinceLastPoll < look / 2) return std::min(2 * interval, kLongestPollInterval);
  if (msSinceLastPoll > 2 * look) return std::max(interval / 2, kPollInterval);
  return interval;
}
// Redraws during polls: about 60 a second.
constexpr std::chrono::milliseconds kFrameInterval{16};
// The longest a wait sleeps before it looks again (a signal can slip past it).
constexpr int kWakeUpCapMs = 250;
// The PC's cursor changes every 16 frames (about 267 ms), the blinking
// characters at half that rate.
constexpr int kCursorPhaseMs = 267;
constexpr int kBlinkPhaseMs = 2 * kCursorPhaseMs;
}  // namespace host_timing

// Character 7 on the PC: the BIOS bell's tone, for hosts that sound it themselves.
constexpr int kBellHz = 896, kBellMs = 250;

class Host {
 public:
  virtual ~Host() = default;
  // Shows the text screen as it stands. The console calls it before every
  // blocking wait; the reference stays valid for the whole session, so a host
  // may redraw from it later (during polls, at most about 60 times a second).
  virtual void ShowText(const TextScreen& screen) = 0;
  // false: this host cannot show graphics.
  virtual bool EnterGraphics() = 0;
  virtual void ShowGraphics(const Framebuffer& frame) = 0;
  virtual void LeaveGraphics() = 0;
  // Adds the keys that arrive within the timeout to the queue; 0 = poll and
  // return at once, kWaitForever = block until at least one key arrived.
  virtual void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) = 0;
  // A speaker tone of the given frequency and length.
  virtual void Beep(int hz, int ms) = 0;
  // Character 7 written to the console.
  virtual void Bell() = 0;
  // How many empty KeyPressed calls the console lets pass before it asks the
  // host again. The script host counts every poll; real hosts need far fewer.
  virtual int PollInterval() const { return 1; }
  // The program has ended: put the user's surroundings back and leave the
  // last row of the final screen (the release notice) where the user sees it.
  virtual void EndSession(const TextScreen& finalScreen) { (void)finalScreen; }
  // The panel beside the screen, for hosts that can show it; the pointer stays
  // valid for the whole session.
  virtual void AttachSidePanel(const SidePanel* panel) { (void)panel; }
  // The key to press instead of one of the study aids' keys ("Ctrl-F7",
  // "Ctrl-F8", "Shift-F6") where this host's keyboard cannot send it (a
  // terminal that sends Ctrl-F7 as F7); empty where the key itself works.
  virtual std::string StudyKeyInstead(std::string_view key) const {
    (void)key;
    return {};
  }
};

}  // namespace k1804
