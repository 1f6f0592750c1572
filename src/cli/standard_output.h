#pragma once
// Standard output of the commands. Every write is flushed at once, so that a
// refused write is seen where it happens: it ends the command, and standard
// error is the only one left to tell.
#include <iostream>
#include <string>
#include <string_view>

namespace k1804 {

// "cannot write to standard output: REASON", the reason from the errno the
// refused write left (EIO when it left none).
std::string StandardOutputFailure(int savedErrno);

// Writes text to out and flushes it; false when out refused it, with error
// set to the failure's message.
bool WriteStandardOutput(std::ostream& out, std::string_view text, std::string& error);

// The same, the failure told on err as "k1804 COMMAND: cannot write to …".
bool WriteStandardOutput(std::string_view command, std::string_view text,
                         std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace k1804
