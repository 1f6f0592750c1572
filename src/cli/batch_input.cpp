/*
 * Turns a path, or "-" for standard input, into bytes held in memory or a one-line reason, and
 * makes messages about such input fit to print. Reading stops one byte past the size limit, so an
 * endless source cannot fill memory, and that extra byte is what marks the input as too large.
 * Content that is no k04 file is classed as binary, a listing or a bad number. That test and the
 * escaping of names share one strict UTF-8 scanner, which must be given at least one byte.
 */
#include "cli/batch_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "listing/listing.h"

namespace k1804 {
namespace {

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a FIFO, not a k04 file";
  if (S_ISSOCK(mode)) return "is a socket, not a k04 file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a k04 file";
  return "is not a regular file";
}

// Reads at most limit + 1 bytes, so that the caller can tell a file that is too large.
bool ReadUpTo(int fd, size_t limit, std::string& bytes, std::string& message) {
  bytes.clear();
  char chunk[65536];
  while (bytes.size() <= limit) {
    // Near the limit the request shrinks: with limit 10 and 10 bytes held it asks for 1 more, and
    // getting it ends the loop at 11.
    const size_t want = std::min(sizeof chunk, limit + 1 - bytes.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0) {
      // A signal cut the read short before any data came; what was gathered so far stays valid.
      if (errno == EINTR) continue;
      message = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

// Exactly kMaxInputBytes is still accepted.
bool TooLarge(const InputFile& file) { return file.bytes.size() > kMaxInputBytes; }

void RefuseTooLarge(InputFile& file) {
  file.ok = false;
  file.bytes.clear();
  file.message = "larger than 1 MB, not a k04 file";
}

// Refuses 0x80 to 0xBF (continuation bytes), 0xC0 and 0xC1 (overlong two-byte forms) and
// everything from 0xF5 (beyond Unicode).
bool ValidUtf8Lead(unsigned char c, int& length) {
  if (c < 0x80)
    length = 1;
  else if (c >= 0xC2 && c <= 0xDF)
    length = 2;
  else if (c >= 0xE0 && c <= 0xEF)
    length = 3;
  else if (c >= 0xF0 && c <= 0xF4)
    length = 4;
  else
    return false;
  return true;
}

// The length of the valid UTF-8 sequence at the start of s, 0 if there is none.
size_t Utf8SequenceLength(std::string_view s) {
  int length = 0;
  const auto c0 = static_cast<unsigned char>(s[0]);
  // The size test must come before the loop below, which indexes up to length - 1.
  if (!ValidUtf8Lead(c0, length) || s.size() < static_cast<size_t>(length)) return 0;
  for (int i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
  // These pass the continuation test yet encode nothing valid: E0 80 80 would be a three-byte NUL.
  if (length >= 3) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c0 == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c0 == 0xED && c1 >= 0xA0) return 0;  // surrogate
    if (c0 == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c0 == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
  }
  return static_cast<size_t>(length);
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, which some terminals obey).
bool IsControl(std::string_view sequence) {
  const auto c0 = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return c0 < 0x20 || c0 == 0x7F;
  // U+0085 is C2 85 and counts as a control; C2 A0, the no-break space, does not.
  return sequence.size() == 2 && c0 == 0xC2 && static_cast<unsigned char>(sequence[1]) < 0xA0;
}

void AppendHexByte(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

bool LooksBinary(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 26)) return true;
    const size_t length = Utf8SequenceLength(bytes.substr(i));
    // A sequence cut off at the end of the input also counts as binary.
    if (length == 0) return true;
    i += length;
  }
  return false;
}

}  // namespace

InputFile ReadInputFile(const std::string& path, SpecialFiles special) {
  InputFile file;
  if (path == "-") {
    file.ok = ReadUpTo(STDIN_FILENO, kMaxInputBytes, file.bytes, file.message);
    if (file.ok && TooLarge(file)) RefuseTooLarge(file);
    return file;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    file.message = std::strerror(errno);
    return file;
  }
  // The kind is checked before opening because opening a FIFO can block until a writer appears.
  // Directories are refused in either mode.
  if (S_ISDIR(info.st_mode) || (special == SpecialFiles::Refuse && !S_ISREG(info.st_mode))) {
    file.message = FileKind(info.st_mode);
    return file;
  }
  // O_NONBLOCK: should the file have been replaced by a FIFO since the stat,
  // the open still returns at once, and the fstat below refuses it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY |
                    (special == SpecialFiles::Refuse ? O_NONBLOCK : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    file.message = std::strerror(errno);
    return file;
  }
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
      (special == SpecialFiles::Refuse && !S_ISREG(info.st_mode))) {
    file.message = FileKind(info.st_mode);
    ::close(fd);
    return file;
  }
  file.ok = ReadUpTo(fd, kMaxInputBytes, file.bytes, file.message);
  ::close(fd);
  // Only after a successful read, so that a read error keeps its own message.
  if (file.ok && TooLarge(file)) RefuseTooLarge(file);
  return file;
}

std::string DescribeNotK04(std::string_view bytes, size_t cellsRead) {
  if (LooksBinary(bytes)) return "binary data, not a k04 file";
  // Tried only on text; without at least one address, even an error-free result is not called a
  // listing.
  const AssembledListing listing = AssembleListing(bytes);
  if (listing.errors.empty() && listing.addressCount > 0)
    return "a listing, not a k04 file (k1804 asm makes one of it)";
  return "not a k04 file: invalid number after " + std::to_string(cellsRead) + " cells";
}

std::string EscapeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t length = Utf8SequenceLength(name.substr(i));
    if (length == 0) {
      AppendHexByte(out, static_cast<unsigned char>(name[i]));
      // Skips just the bad byte, so valid characters after it stay readable.
      ++i;
      continue;
    }
    const std::string_view sequence = name.substr(i, length);
    // Doubling keeps a name that really contains the four characters \x1b distinct from an escaped
    // ESC byte.
    if (sequence == "\\")
      out += "\\\\";
    else if (IsControl(sequence))
      for (char c : sequence) AppendHexByte(out, static_cast<unsigned char>(c));
    else
      out += sequence;
    i += length;
  }
  return out;
}

}  // namespace k1804
