#pragma once
// A whole file read or written in one call. Every file the program writes
// goes through WriteFileSafely (file_system.h); these are the pieces beneath it.
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "file_services/result.h"

namespace k1804 {

struct WholeFileResult : Result {
  bool opened = false;  // whether the failure came after the file was opened

  WholeFileResult(int error, bool afterOpening) : Result{error, {}}, opened(afterOpening) {}
};

// The file's bytes; a directory is refused with EISDIR, a pipe read to its end.
WholeFileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// The bytes as the file's whole contents, through WriteFileSafely: a new file
// beside it renamed over it, so that a failure leaves the old one whole.
WholeFileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Writes the bytes into a file that is there already, neither creating nor
// emptying it: a device or a pipe (-o /dev/null, a process substitution).
WholeFileResult WriteIntoExistingFile(const std::filesystem::path& path, std::string_view bytes);

// All of bytes written to fd, on through partial writes and EINTR. A write
// that takes no byte and reports no error ends it with EIO: trying again
// could go on for ever. 0 or an errno value.
using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);
int WriteAllBytes(int fd, std::string_view bytes, WriteCall write);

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
