#pragma once
// The operating system beneath the DOS services: the seam that tests replace.
// Paths here are native paths: std::filesystem::path over the bytes on disk
// (UTF-8 as a rule, but taken as they are, never converted); one name in a
// directory is those bytes in a std::string. Every call returns 0 or an
// errno value.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_services/result.h"

namespace k1804 {

// A native path without separators at its end ("/" stays); the directory it
// is in ("." for a bare name) and its last part, both ignoring separators at
// the end: "a/b/" is b in a.
std::filesystem::path WithoutTrailingSeparators(std::filesystem::path nativePath);
std::filesystem::path ParentOf(const std::filesystem::path& nativePath);
std::string BaseOf(const std::filesystem::path& nativePath);

struct DiskStat {
  enum class Type { Regular, Directory, Link, Other } type = Type::Regular;  // Link: LinkStat only
  unsigned permissions = 0;  // the mode's permission bits
  uint64_t size = 0;
  std::time_t modified = 0;
  long modifiedNanoseconds = 0;  // within the second of modified
  uint64_t device = 0, inode = 0, links = 1;
  unsigned owner = 0, group = 0;
};

// Each call returns 0 or an errno value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::filesystem::path& path, int flags, unsigned mode, int& fd);
  virtual int Read(int fd, void* buffer, size_t size, size_t& done);
  virtual int Write(int fd, const void* data, size_t size, size_t& done);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int FileStat(int fd, DiskStat& stat);
  virtual int SetPermissions(int fd, unsigned permissions);
  virtual int Stat(const std::filesystem::path& path, DiskStat& stat);      // follows links
  virtual int LinkStat(const std::filesystem::path& path, DiskStat& stat);  // the link itself
  virtual int SetOwner(int fd, unsigned owner, unsigned group);
  // Allocates the file's blocks up to size, so that writing them cannot run
  // out of room; the contents stay as they are.
  virtual int Reserve(int fd, uint64_t size);
  virtual int Truncate(int fd, uint64_t size);
  virtual int RealPath(const std::filesystem::path& path, std::filesystem::path& resolved);
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Gives from the name to unless to exists (EEXIST then, both left as they are).
  virtual int RenameWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to);
  virtual int Unlink(const std::filesystem::path& path);
  // A new directory with the permission bits mode (before the umask); EEXIST
  // when something is there already.
  virtual int MakeDirectory(const std::filesystem::path& path, unsigned mode);
  // Where the symbolic link at path points, as it is written in the link.
  virtual int ReadLink(const std::filesystem::path& path, std::filesystem::path& target);
  // Names in the directory, without "." and "..".
  virtual int ListDirectory(const std::filesystem::path& path, std::vector<std::string>& names);
  // Empty when the working directory has been deleted.
  virtual std::filesystem::path WorkingDirectory();
};

// Writes bytes as the whole new contents of the file at path (a native path),
// so that a failure leaves the old contents whole: into a fresh file beside it,
// flushed, then renamed over the old one, with the old file's owner, group and
// permissions. A file with several links, one whose owner the saver cannot
// give, or one in a directory that takes no new file is written in place
// instead, its new size reserved first so that a full disk fails before a byte
// changes. A symbolic link is written through. A failure gives its errno;
// a file-size limit gives EFBIG instead of ending the process.
Result ReplaceFileSafely(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes);

// How WriteFileSafely treats what is at the path already.
struct SafeWriteOptions {
  // A device or a pipe there is written into as it is (the user named it as
  // the output: -o /dev/stdout, a process substitution); otherwise it is
  // refused with EINVAL and left alone.
  bool intoSpecialFile = false;
  // An existing file is replaced; otherwise it stays and the write fails
  // with EEXIST (a new backup's name, restore without --force).
  bool replaceExisting = true;
  // The rights of a file made afresh, before the umask (a new file only).
  unsigned newFileMode = 0666;
  // The new file flushed to disk before it takes the name (a new file only;
  // a replaced one always is, as its old contents are at stake).
  bool flushToDisk = true;
};

// The one way the program writes a file: pictures, listings, dumps, k04
// files and backups. The bytes go into a new file beside the target, which
// is renamed into place once they are all on disk, so that a failure (a full
// disk, a size limit, no rights) leaves whatever was there as it was and no
// new file behind. A replaced file is replaced as ReplaceFileSafely does.
// A failure gives its errno as the result's code.
Result WriteFileSafely(FileSystem& fs, const std::filesystem::path& path, std::string_view bytes,
                       const SafeWriteOptions& options = {});
// The same on the real file system.
Result WriteFileSafely(const std::filesystem::path& path, std::string_view bytes,
                       const SafeWriteOptions& options = {});

}  // namespace k1804
