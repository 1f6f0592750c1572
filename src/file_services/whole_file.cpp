/*
 * Moves a file's bytes through the bare POSIX calls, going on after short transfers and EINTR, and
 * returns the errno of a failure together with whether the file had been opened by then.
 */
#include "file_services/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace k1804 {

WholeFileResult ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno, false};
  struct stat st {};
  int failure = ::fstat(fd, &st) < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  char buffer[65536];
  while (!failure) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    // A read that fails later leaves the bytes gathered so far in the caller's string.
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return {failure, true};
}

namespace {

ssize_t SystemWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

}  // namespace

int WriteAllBytes(int fd, std::string_view bytes, WriteCall write) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

WholeFileResult WriteIntoExistingFile(const std::filesystem::path& path, std::string_view bytes) {
  const FileSizeSignalIgnored sizeLimitReported;
  // Blocking: a pipe's reader may not have opened its end yet.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return {errno, false};
  int failure = WriteAllBytes(fd, bytes, SystemWrite);
  // close can report a write error that was held back; an earlier failure is kept, and EINTR does
  // not count, as write had taken every byte by then.
  if (::close(fd) < 0 && !failure && errno != EINTR) failure = errno;
  return {failure, true};
}

}  // namespace k1804
