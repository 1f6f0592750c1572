#pragma once
// What the batch commands read and how they name it: a microprogram file read
// safely (no hang on a FIFO, no gigabytes from a device), the reason a file is
// not a k04 file, and file names made printable without losing a byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace k1804 {

// The program writes at most 1,536 bytes; anything past a megabyte is not ours.
constexpr size_t kMaxInputBytes = size_t{1} << 20;

enum class SpecialFiles {
  Refuse,  // check: only regular files; a FIFO is never waited on
  Read,    // run: a pipe or device named on purpose is read (still at most a megabyte)
};

struct InputFile {
  bool ok = false;
  std::string bytes;
  std::string message;  // why not, without the file's name
};

// "-" is standard input.
InputFile ReadInputFile(const std::string& path, SpecialFiles special);

// Why bytes that the k04 reader refused are not a microprogram: a listing, binary
// data, or the cell where a number was expected.
std::string DescribeNotK04(std::string_view bytes, size_t cellsRead);

// A file name as valid, printable UTF-8 that still tells every name apart:
// a backslash becomes "\\", and each byte of a control character or of an
// invalid UTF-8 sequence becomes "\xHH" (lower-case hex). Everything else,
// blanks, quotes and Cyrillic included, stays as it is.
std::string EscapeFileName(std::string_view name);

}  // namespace k1804
