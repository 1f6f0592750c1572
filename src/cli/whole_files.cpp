#include "cli/whole_files.h"

#include "cli/standard_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

#include "cli/batch_input.h"
#include "file_services/dos_files.h"
#include "file_services/whole_file.h"

namespace k1804 {
Result ReadWholeInput(const std::string& path, std::string& bytes) {
  if (path == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), {});
    return Result::Success();
  }
  const WholeFileResult read = ReadWholeFile(path, bytes);
  if (read.ok()) return Result::Success();
  return Result::Failure(read.code, (read.opened ? "cannot read " : "cannot open ") +
                                        EscapeFileName(path) + ": " + std::strerror(read.code));
}

// A file is written by the safe writer, as the interactive save writes it:
// the old contents stay whole if the new ones cannot be written.
Result WriteWholeOutput(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    std::string error;
    if (WriteStandardOutput(std::cout, bytes, error)) return Result::Success();
    return Result::Failure(EIO, error);
  }
  // Named on the command line: a device or a pipe there is written into.
  if (const int failure = WriteFileSafely(path, bytes, {.intoSpecialFile = true}).code)
    return Result::Failure(failure,
                           "cannot write " + EscapeFileName(path) + ": " + std::strerror(failure));
  return Result::Success();
}

// Whether two paths name one file, however they are spelt.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace k1804
