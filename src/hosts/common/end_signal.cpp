/*
 * Holds the latest noted signal in one flag, with 0 for none.
 */
#include "hosts/common/end_signal.h"

#include <csignal>

namespace k1804 {
namespace {

volatile std::sig_atomic_t gEndSignal = 0;

}  // namespace

void NoteEndSignal(int signalNumber) noexcept { gEndSignal = signalNumber; }

int PendingEndSignal() noexcept { return gEndSignal; }

void RaiseNotedEndSignal() noexcept {
  const int signalNumber = gEndSignal;
  if (signalNumber == 0) return;
  // With the noting handler still installed, raise would only set the flag again.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace k1804
