#include "hosts/terminal/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hosts/common/end_signal.h"

namespace k1804 {
namespace {

// Everything the handler needs is prepared beforehand, so that it only calls
// write() and tcsetattr(), which are safe there.

struct Restoration {
  int fd = -1;
  std::array<char, 512> sequence{};
  size_t length = 0;
  termios modes{};
  bool haveModes = false;
};

Restoration gRestoration;
volatile sig_atomic_t gRestorationArmed = 0;

// Every signal whose default action ends the program; SIGXFSZ too, which a
// save ignores while it writes (the write then fails with its message).
const std::vector<int>& FatalSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> list = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
                             SIGILL,  SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGTRAP, SIGSYS,  SIGPIPE, SIGXFSZ, SIGXCPU, SIGIO};
#ifdef SIGPWR
    list.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    list.push_back(SIGSTKFLT);
#endif
    for (int rt = SIGRTMIN; rt <= SIGRTMAX; ++rt) list.push_back(rt);
    return list;
  }();
  return signals;
}
std::vector<struct sigaction> gPreviousActions;
bool gHandlersInstalled = false;

void RestoreTerminalNow() {
  if (!gRestorationArmed) return;
  gRestorationArmed = 0;
  if (gRestoration.length > 0) {
    const ssize_t ignored = write(gRestoration.fd, gRestoration.sequence.data(),
                                  gRestoration.length);
    (void)ignored;
  }
  if (gRestoration.haveModes) tcsetattr(gRestoration.fd, TCSADRAIN, &gRestoration.modes);
}

void OnFatalSignal(int signalNumber) {
  RestoreTerminalNow();
  // SA_RESETHAND has put the default action back: raised again, the signal
  // ends the program (with a core for a crash) once this handler returns.
  raise(signalNumber);
}

// A hang-up or termination only asks the session to end: the host's waits
// end it as F10 does, and the terminal is put back on the way out. Asked a
// second time before that, the program ends at once.
bool EndsTheSession(int signalNumber) { return signalNumber == SIGHUP || signalNumber == SIGTERM; }

void OnEndSignal(int signalNumber) {
  if (PendingEndSignal() == 0) {
    NoteEndSignal(signalNumber);
    return;
  }
  RestoreTerminalNow();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void SaveTerminalModes(int inputFd, int outputFd) {
  gRestoration.haveModes = tcgetattr(inputFd, &gRestoration.modes) == 0;
  gRestoration.fd = outputFd;
}

void ArmTerminalRestore(std::string_view sequence) {
  gRestoration.length = std::min(sequence.size(), gRestoration.sequence.size());
  std::memcpy(gRestoration.sequence.data(), sequence.data(), gRestoration.length);
  gRestorationArmed = 1;
}

void DisarmTerminalRestore() { gRestorationArmed = 0; }

void InstallSignalHandlers() {
  if (gHandlersInstalled) return;
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreTerminalNow);
    atExitRegistered = true;
  }
  const std::vector<int>& signals = FatalSignals();
  gPreviousActions.assign(signals.size(), {});
  for (size_t i = 0; i < signals.size(); ++i) {
    struct sigaction action {};
    const bool ends = EndsTheSession(signals[i]);
    action.sa_handler = ends ? OnEndSignal : OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = ends ? 0 : SA_RESETHAND;
    sigaction(signals[i], nullptr, &gPreviousActions[i]);
    // A signal the user chose to ignore (nohup) stays ignored.
    if (!(gPreviousActions[i].sa_flags & SA_SIGINFO) && gPreviousActions[i].sa_handler == SIG_IGN)
      continue;
    sigaction(signals[i], &action, nullptr);
  }
  gHandlersInstalled = true;
}

void RemoveSignalHandlers() {
  if (!gHandlersInstalled) return;
  const std::vector<int>& signals = FatalSignals();
  for (size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], &gPreviousActions[i], nullptr);
  gHandlersInstalled = false;
}

}  // namespace k1804
