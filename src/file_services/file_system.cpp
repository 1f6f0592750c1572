#include "file_services/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file_services/whole_file.h"

namespace k1804 {

std::filesystem::path WithoutTrailingSeparators(std::filesystem::path nativePath) {
  while (!nativePath.has_filename() && nativePath.has_relative_path())
    nativePath = nativePath.parent_path();
  return nativePath;
}

std::filesystem::path ParentOf(const std::filesystem::path& nativePath) {
  std::filesystem::path parent = WithoutTrailingSeparators(nativePath).parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string BaseOf(const std::filesystem::path& nativePath) {
  return WithoutTrailingSeparators(nativePath).filename().native();
}

namespace {

DiskStat FromStat(const struct stat& st) {
  DiskStat s;
  s.type = S_ISDIR(st.st_mode)   ? DiskStat::Type::Directory
           : S_ISREG(st.st_mode) ? DiskStat::Type::Regular
           : S_ISLNK(st.st_mode) ? DiskStat::Type::Link
                                 : DiskStat::Type::Other;
  s.permissions = st.st_mode & 07777;
  s.size = static_cast<uint64_t>(st.st_size);
  s.modified = st.st_mtime;
  s.modifiedNanoseconds = st.st_mtim.tv_nsec;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.links = static_cast<uint64_t>(st.st_nlink);
  s.owner = st.st_uid;
  s.group = st.st_gid;
  return s;
}

}  // namespace

int FileSystem::Open(const std::filesystem::path& path, int flags, unsigned mode, int& fd) {
  // O_NONBLOCK: a pipe or a device under a k04 name must not hang the open
  // (it changes nothing for plain files).
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? errno : 0;
}

int FileSystem::Read(int fd, void* buffer, size_t size, size_t& done) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  done = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

int FileSystem::Write(int fd, const void* data, size_t size, size_t& done) {
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  done = n < 0 ? 0 : static_cast<size_t>(n);
  return n < 0 ? errno : 0;
}

int FileSystem::Sync(int fd) { return ::fsync(fd) < 0 ? errno : 0; }

int FileSystem::Close(int fd) { return ::close(fd) < 0 && errno != EINTR ? errno : 0; }

int FileSystem::FileStat(int fd, DiskStat& stat) {
  struct stat st {};
  if (::fstat(fd, &st) < 0) return errno;
  stat = FromStat(st);
  return 0;
}

int FileSystem::SetPermissions(int fd, unsigned permissions) {
  return ::fchmod(fd, static_cast<mode_t>(permissions)) < 0 ? errno : 0;
}

int FileSystem::Stat(const std::filesystem::path& path, DiskStat& stat) {
  struct stat st {};
  if (::stat(path.c_str(), &st) < 0) return errno;
  stat = FromStat(st);
  return 0;
}

int FileSystem::LinkStat(const std::filesystem::path& path, DiskStat& stat) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) < 0) return errno;
  stat = FromStat(st);
  return 0;
}

int FileSystem::SetOwner(int fd, unsigned owner, unsigned group) {
  return ::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) < 0 ? errno : 0;
}

int FileSystem::Reserve(int fd, uint64_t size) {
  if (size == 0) return 0;
  int error;
  do {
    error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  } while (error == EINTR);
  return error;
}

int FileSystem::Truncate(int fd, uint64_t size) {
  return ::ftruncate(fd, static_cast<off_t>(size)) < 0 ? errno : 0;
}

int FileSystem::RealPath(const std::filesystem::path& path, std::filesystem::path& resolved) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return errno;
  resolved = r;
  std::free(r);
  return 0;
}

int FileSystem::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int FileSystem::RenameWithoutReplacing(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE  // not in every C library (the web page's has no renameat2)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  // Where the file system cannot rename without replacing, a hard link does
  // the same.
  if (::link(from.c_str(), to.c_str()) == 0) {
    Unlink(from);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // Neither (a FAT disk): look, then rename; a race here is one in a million.
  DiskStat st;
  if (LinkStat(to, st) == 0) return EEXIST;
  return Rename(from, to);
}

int FileSystem::Unlink(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) < 0 ? errno : 0;
}

int FileSystem::MakeDirectory(const std::filesystem::path& path, unsigned mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int FileSystem::ReadLink(const std::filesystem::path& path, std::filesystem::path& target) {
  std::error_code ec;
  target = std::filesystem::read_symlink(path, ec);
  return ec.value();
}

int FileSystem::ListDirectory(const std::filesystem::path& path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return errno;
  names.clear();
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

std::filesystem::path FileSystem::WorkingDirectory() {
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : cwd;
}

// ---- replacing a file's contents safely ----

namespace {

constexpr size_t kLongestName = 255;  // bytes in one name, on every common file system

int WriteAll(FileSystem& fs, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t done = 0;
    if (const int error = fs.Write(fd, bytes.data(), bytes.size(), done)) return error;
    if (done == 0) return EIO;
    bytes.remove_prefix(done);
  }
  return 0;
}

// The temporary name for a file: hidden, beside it, within the longest name a
// directory takes however long the file's own name is.
std::string TemporaryName(const std::string& base, unsigned counter) {
  const std::string suffix = ".k1804-" + std::to_string(::getpid()) + "-" + std::to_string(counter);
  std::string kept = base.substr(0, std::min(base.size(), kLongestName - 1 - suffix.size()));
  // Cut at a character, not inside one.
  while (!kept.empty() && kept.size() < base.size() &&
         (static_cast<uint8_t>(base[kept.size()]) & 0xC0) == 0x80)
    kept.pop_back();
  return "." + kept + suffix;
}

// Writes the whole of bytes into the file open in fd, old size oldSize: the
// room for the new contents is reserved first, so that a full disk or a size
// limit fails before anything changes; what lies past the new end is cut off.
int WriteInPlace(FileSystem& fs, int fd, uint64_t oldSize, std::string_view bytes) {
  if (bytes.size() > oldSize) {
    if (const int error = fs.Reserve(fd, bytes.size())) {
      fs.Truncate(fd, oldSize);  // a reservation that failed part way may have grown the file
      return error;
    }
  }
  int error = WriteAll(fs, fd, bytes);
  if (error) {
    fs.Truncate(fd, oldSize);  // the reservation made it longer
    return error;
  }
  if (bytes.size() < oldSize) error = fs.Truncate(fd, bytes.size());
  if (!error) error = fs.Sync(fd);
  return error;
}

// Makes the rename last through a crash where the directory can be synced;
// the new contents are in place already, so a failure here changes nothing.
void SyncDirectory(FileSystem& fs, const std::filesystem::path& dir) {
  int fd = -1;
  if (fs.Open(dir, O_RDONLY | O_DIRECTORY, 0, fd) == 0) {
    fs.Sync(fd);
    fs.Close(fd);  // read only: a failed close loses nothing
  }
}

// The file a path leads to, with a dangling link's target created as a
// redirection would: existed tells whether there was a file before.
int FindTarget(FileSystem& fs, const std::filesystem::path& path, std::filesystem::path& target,
               DiskStat& old, bool& existed) {
  target = path;
  existed = false;
  if (!path.has_filename()) {
    const int error = fs.Stat(path, old);
    return error ? error : EISDIR;  // "x/" names a directory or nothing
  }
  int error = fs.Stat(path, old);
  DiskStat link;
  if (error == ENOENT && fs.LinkStat(path, link) == 0 && link.type == DiskStat::Type::Link) {
    int fd = -1;
    if (const int createError = fs.Open(path, O_WRONLY | O_CREAT, 0666, fd)) return createError;
    fs.Close(fd);  // empty and unwritten: a failed close loses nothing
    error = fs.Stat(path, old);
  } else if (error == ENOENT) {
    return 0;  // a new file
  }
  if (error) return error;  // ELOOP for a loop of links, EACCES, ENOTDIR, ...
  existed = true;
  if (old.type == DiskStat::Type::Directory) return EISDIR;
  if (old.type != DiskStat::Type::Regular) return EINVAL;
  std::filesystem::path real;
  if (fs.RealPath(path, real) == 0) target = std::move(real);  // write through a link, not over it
  return 0;
}

unsigned gTemporaryCounter = 0;

// A new file beside target holding bytes, flushed; nothing is left on failure.
int WriteTemporaryBeside(FileSystem& fs, const std::filesystem::path& target,
                         std::string_view bytes, unsigned mode, bool flush,
                         std::filesystem::path& temp) {
  const std::filesystem::path dir = ParentOf(target);
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = dir / TemporaryName(BaseOf(target), ++gTemporaryCounter);
    error = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL, mode, fd);
  }
  if (error) return error;
  error = WriteAll(fs, fd, bytes);
  if (!error && flush) error = fs.Sync(fd);
  const int closeError = fs.Close(fd);
  if (!error) error = closeError;
  if (error) fs.Unlink(temp);
  return error;
}

// A file that must not be there yet: written beside, then given its name
// only if nothing took it meanwhile.
int CreateWithoutReplacing(FileSystem& fs, const std::filesystem::path& path,
                           std::string_view bytes, const SafeWriteOptions& options) {
  DiskStat st;
  if (fs.LinkStat(path, st) == 0) return EEXIST;
  if (!path.has_filename()) return EISDIR;
  std::filesystem::path temp;
  if (const int error = WriteTemporaryBeside(fs, path, bytes, options.newFileMode,
                                             options.flushToDisk, temp))
    return error;
  if (const int error = fs.RenameWithoutReplacing(temp, path)) {
    fs.Unlink(temp);
    return error;
  }
  if (options.flushToDisk) SyncDirectory(fs, ParentOf(path));
  return 0;
}

bool IsOpenError(int error) {
  for (int e : {ENOENT, ENOTDIR, EACCES, EPERM, EISDIR, ELOOP, EROFS, EEXIST, ENAMETOOLONG, EINVAL})
    if (error == e) return true;
  return false;
}

int ReplaceFile(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes);

int WriteFile(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes,
              const SafeWriteOptions& options) {
  if (path.empty()) return ENOENT;
  const FileSizeSignalIgnored sizeLimitReported;
  DiskStat st;
  if (fs.Stat(path, st) == 0 && st.type == DiskStat::Type::Other) {
    if (!options.intoSpecialFile) return EINVAL;
    if (!options.replaceExisting) return EEXIST;
    return WriteIntoExistingFile(path, bytes).code;
  }
  if (!options.replaceExisting) return CreateWithoutReplacing(fs, path, bytes, options);
  return ReplaceFile(fs, path, bytes);
}

Result ResultOf(int error) { return error ? Result::Failure(error) : Result::Success(); }

}  // namespace

Result WriteFileSafely(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes,
                       const SafeWriteOptions& options) {
  return ResultOf(WriteFile(fs, path, bytes, options));
}

Result WriteFileSafely(const std::filesystem::path& path, std::string_view bytes,
                       const SafeWriteOptions& options) {
  FileSystem fs;
  return WriteFileSafely(fs, path, bytes, options);
}

WholeFileResult WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  const int error = WriteFileSafely(path, bytes).code;
  return {error, error != 0 && !IsOpenError(error)};
}

Result ReplaceFileSafely(FileSystem& fs, const std::filesystem::path& path,
                         std::string_view bytes) {
  return ResultOf(ReplaceFile(fs, path, bytes));
}

namespace {

int ReplaceFile(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes) {
  unsigned& counter = gTemporaryCounter;
  if (path.empty()) return ENOENT;
  const FileSizeSignalIgnored sizeLimitReported;
  std::filesystem::path target;
  DiskStat old;
  bool existed = false;
  if (const int error = FindTarget(fs, path, target, old, existed)) return error;

  // The old file must take a write at all, as a plain rewrite would need.
  int oldFd = -1;
  if (existed) {
    if (const int error = fs.Open(target, O_WRONLY, 0, oldFd)) return error;
  }
  auto writeOldInPlace = [&] {
    int error = WriteInPlace(fs, oldFd, old.size, bytes);
    const int closeError = fs.Close(oldFd);
    return error ? error : closeError;
  };
  // A rename would split the links.
  if (existed && old.links > 1) return writeOldInPlace();

  const std::filesystem::path dir = ParentOf(target);
  std::filesystem::path temp;
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = dir / TemporaryName(BaseOf(target), ++counter);
    error = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
  }
  if (existed && (error == EACCES || error == EPERM)) return writeOldInPlace();  // no new file here
  if (error) {
    if (existed) fs.Close(oldFd);  // unwritten: the open's failure is the one to report
    return error;
  }
  if (existed) {
    DiskStat fresh;
    const bool sameOwner = fs.FileStat(fd, fresh) == 0 && fresh.owner == old.owner &&
                           fresh.group == old.group;
    // Renamed without the old owner or rights, the file would change hands or
    // who may read it: then the old file is written in place instead. The
    // rights come after the owner, which clears set-id bits.
    if ((!sameOwner && fs.SetOwner(fd, old.owner, old.group) != 0) ||
        fs.SetPermissions(fd, old.permissions) != 0) {
      fs.Close(fd);  // the fresh file is given up: a failed close changes nothing
      fs.Unlink(temp);
      return writeOldInPlace();
    }
    fs.Close(oldFd);  // only opened to learn that the old file takes a write
  }
  error = WriteAll(fs, fd, bytes);
  if (!error) error = fs.Sync(fd);
  const int closeError = fs.Close(fd);
  if (!error) error = closeError;
  if (!error) error = fs.Rename(temp, target);
  if (error) {
    fs.Unlink(temp);
    return error;
  }
  SyncDirectory(fs, dir);
  return 0;
}

}  // namespace

}  // namespace k1804
