#pragma once
// A whole file read or written in one call, for the commands, the backups and
// the tests (the program's own saves go through DosFileServices).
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

}  // namespace k1804
