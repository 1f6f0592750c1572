/*
 * Writes text to a stream and words a refusal from errno; the overload taking a command adds its
 * name and prints the message.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>

namespace k1804 {

std::string StandardOutputFailure(int savedErrno) {
  return std::string("cannot write to standard output: ") +
         std::strerror(savedErrno ? savedErrno : EIO);
}

bool WriteStandardOutput(std::ostream& out, std::string_view text, std::string& error) {
  // Cleared first because a failing stream need not set errno, and an older value would give a
  // false reason.
  errno = 0;
  out << text << std::flush;
  if (out) return true;
  error = StandardOutputFailure(errno);
  return false;
}

bool WriteStandardOutput(std::string_view command, std::string_view text, std::ostream& out,
                         std::ostream& err) {
  std::string error;
  if (WriteStandardOutput(out, text, error)) return true;
  err << "k1804 " << command << ": " << error << "\n";
  return false;
}

}  // namespace k1804
