#pragma once
// A hang-up or termination signal during a session ends it as F10 does, so
// that the end of the session (its backup included) runs as ordinary code.
// The host's handler only notes the signal; the host's waits see the note and
// end the session; once it is over, the entry raises the signal again so that
// the program still ends by it.
namespace k1804 {

// From a signal handler: async-signal-safe.
void NoteEndSignal(int signalNumber) noexcept;
// 0, or the signal noted.
int PendingEndSignal() noexcept;
// When a signal was noted: ends the program by it (default action), else returns.
void RaiseNotedEndSignal() noexcept;

}  // namespace k1804
