#pragma once
// Putting the terminal back on every way out: the normal end, an exit, a
// signal that ends the program (a crash too). The host saves the terminal's
// modes and arms the restore with the bytes that undo its screen; a handler
// writes them as they are and sets the modes back. A hang-up or termination
// only asks the session to end (hosts/common/end_signal.h); asked twice, the
// program ends at once.
#include <string_view>

namespace k1804 {

// The input's modes as they are now, and the output the restore writes to.
void SaveTerminalModes(int inputFd, int outputFd);
// From now on every way out writes sequence (the first 512 bytes) and sets
// the saved modes back, once.
void ArmTerminalRestore(std::string_view sequence);
// The host has put the terminal back itself.
void DisarmTerminalRestore();

// The handlers of every signal whose default action ends the program, and an
// exit handler; a signal the user chose to ignore (nohup) stays ignored.
void InstallSignalHandlers();
// The actions that were there before.
void RemoveSignalHandlers();

}  // namespace k1804
