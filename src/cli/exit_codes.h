#pragma once
// The exit codes of the k1804 commands: one meaning each, the same in every
// command.
namespace k1804::exit_code {

// Done: the run ended, every file checked passed, the file written.
constexpr int kOk = 0;
// The work was done and the answer is no: a file did not pass (check), the
// listing has errors or its output would replace it (asm), there is no such
// backup or no folder of them (backups, restore), the interactive program
// found no host to start on.
constexpr int kFailed = 1;
// A usage error, a file that cannot be read or written, a write to standard
// output refused.
constexpr int kError = 2;
// run: a microprogram whose cells are all 0.
constexpr int kEmptyProgram = 3;

}  // namespace k1804::exit_code
