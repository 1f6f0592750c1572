#pragma once
// A whole file read or written in one call, for the commands, the backups and
// the tests (the program's own saves go through DosFileServices).
#include <signal.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace k1804 {

struct WholeFileResult {
  int error = 0;        // 0, or the errno of the failure
  bool opened = false;  // whether the failure came after the file was opened
  bool ok() const { return error == 0; }
};

// The file's bytes; a directory is refused with EISDIR, a pipe read to its end.
WholeFileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// Creates the file or empties it, then writes the bytes and closes it.
WholeFileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Writes the bytes into a file that is there already, neither creating nor
// emptying it: a device or a pipe (-o /dev/null, a process substitution).
WholeFileResult WriteIntoExistingFile(const std::filesystem::path& path, std::string_view bytes);

// SIGXFSZ ignored while it lives: a file-size limit (ulimit -f) then fails
// the write with EFBIG, which is reported, instead of ending the program with
// the work in it.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace k1804
