#pragma once
// The DOS file services the file commands were written against, rebuilt over a
// POSIX file system. Paths and names are code page 866 text in the program
// ("\" and "/" both separate directories); on disk they are UTF-8. Every
// operation reports a DOS result code: 0 for success, else one of dos::.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace k1804 {

namespace dos {
constexpr int Ok = 0;
constexpr int InvalidFunction = 1;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidAccessCode = 12;
constexpr int NoMoreFiles = 18;
constexpr int InvalidNumericFormat = 106;
constexpr int WriteProtected = 150;
constexpr int UnknownUnit = 151;
constexpr int DriveNotReady = 152;
constexpr int UnknownMedia = 157;
constexpr int WriteFault = 160;
constexpr int ReadFault = 161;
constexpr int HardwareFailure = 162;
}  // namespace dos

// Attribute bits of a directory entry.
namespace attr {
constexpr uint8_t ReadOnly = 0x01, Hidden = 0x02, System = 0x04, VolumeLabel = 0x08,
                  Directory = 0x10, Archive = 0x20;
constexpr uint8_t AnyFile = 0x3F;
}  // namespace attr

// The separator the program writes when it builds a path.
constexpr char kPathSeparator = '/';
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

enum class IoDirection { Read, Write };

// The DOS code for an errno value. ENOENT gives FileNotFound; the caller
// turns it into PathNotFound when the directory itself is missing. EIO is a
// read or a write fault by direction.
int DosCodeFromErrno(int error, IoDirection direction);

// ---- path text (code page 866) ----

struct PathParts {
  std::string dir;   // up to and including the last separator or ":"
  std::string name;  // between
  std::string ext;   // from the last "." after dir, dot included
};
PathParts SplitPath(std::string_view path);

// Case folding of code page 866 letters (Latin and Cyrillic), to capitals.
uint8_t FoldCase(uint8_t c);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// "*" and "?" matched the DOS way, name and extension separately, ignoring case.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

// File names: UTF-8 on disk, code page 866 in the program. Letters the code
// page lacks come out as "?".
std::string Cp866NameFromDisk(std::string_view utf8);
std::string DiskNameFromCp866(std::string_view cp866);

// Date and time in the FAT layout (date high, time low), local time.
uint32_t PackDosTime(std::time_t time);

// ---- the operating system beneath: the seam that tests replace ----

struct DiskStat {
  enum class Type { Regular, Directory, Link, Other } type = Type::Regular;  // Link: LinkStat only
  unsigned permissions = 0;  // the mode's permission bits
  uint64_t size = 0;
  std::time_t modified = 0;
  uint64_t device = 0, inode = 0, links = 1;
  unsigned owner = 0, group = 0;
};

// Each call returns 0 or an errno value.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, int flags, unsigned mode, int& fd);
  virtual int Read(int fd, void* buffer, size_t size, size_t& done);
  virtual int Write(int fd, const void* data, size_t size, size_t& done);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int FileStat(int fd, DiskStat& stat);
  virtual int SetPermissions(int fd, unsigned permissions);
  virtual int Stat(const std::string& path, DiskStat& stat);      // follows links
  virtual int LinkStat(const std::string& path, DiskStat& stat);  // the link itself
  virtual int SetOwner(int fd, unsigned owner, unsigned group);
  // Allocates the file's blocks up to size, so that writing them cannot run
  // out of room; the contents stay as they are.
  virtual int Reserve(int fd, uint64_t size);
  virtual int Truncate(int fd, uint64_t size);
  virtual int RealPath(const std::string& path, std::string& resolved);
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  // Names in the directory, without "." and "..".
  virtual int ListDirectory(const std::string& path, std::vector<std::string>& names);
  // Empty when the working directory has been deleted.
  virtual std::string WorkingDirectory();
};

// Writes bytes as the whole new contents of the file at path (a native path),
// so that a failure leaves the old contents whole: into a fresh file beside it,
// flushed, then renamed over the old one, with the old file's owner, group and
// permissions. A file with several links, one whose owner the saver cannot
// give, or one in a directory that takes no new file is written in place
// instead, its new size reserved first so that a full disk fails before a byte
// changes. A symbolic link is written through. Returns 0 or an errno value;
// a file-size limit gives EFBIG instead of ending the process.
int ReplaceFileSafely(FileSystem& fs, const std::string& path, std::string_view bytes);

// ---- the DOS services ----

struct FoundEntry {
  uint8_t attributes = 0;
  uint32_t time = 0;
  int64_t size = 0;      // the true size: today's files pass 2 GiB
  std::string name;      // code page 866, as shown
  std::string diskName;  // the name on disk
};

// A directory search in progress (FindFirstEntry / FindNextEntry).
struct DirectorySearch {
  std::string nativeDir;
  std::string namePattern;  // code page 866
  uint8_t attributes = 0;
  std::vector<std::string> names;  // disk names still to look at
  size_t next = 0;
};

// A file opened for reading; closes itself.
class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(ReadFile&& other) noexcept { *this = std::move(other); }
  ReadFile& operator=(ReadFile&& other) noexcept;
  ~ReadFile() { Close(); }
  bool IsOpen() const { return fd_ >= 0; }
  // Everything up to the end; on a failure, what came before it and the code.
  // A file longer than limit gives its first limit bytes and ReadFault.
  int ReadAll(std::string& bytes, size_t limit = SIZE_MAX);
  int Close();

 private:
  friend class DosFileServices;
  std::shared_ptr<FileSystem> fs_;
  int fd_ = -1;
};

class DosFileServices {
 public:
  DosFileServices();
  explicit DosFileServices(std::shared_ptr<FileSystem> fs) : fs_(std::move(fs)) {}

  FileSystem& fileSystem() { return *fs_; }
  void SetFileSystem(std::shared_ptr<FileSystem> fs) { fs_ = std::move(fs); }
  // Relative paths start here; empty: the process's working directory.
  void SetWorkingDirectory(std::string nativeDir) { workingDir_ = std::move(nativeDir); }
  std::string WorkingDirectory();

  // The absolute form of path with "." and ".." taken out.
  std::string ExpandPath(std::string_view path);
  int GetFileAttributes(std::string_view path, uint8_t& attributes);
  int FindFirstEntry(std::string_view pattern, uint8_t attributes, DirectorySearch& search,
                     FoundEntry& entry);
  int FindNextEntry(DirectorySearch& search, FoundEntry& entry);

  int OpenForReading(std::string_view path, ReadFile& file);
  // Creates the file if it is missing, without emptying one that exists.
  int CreateForWriting(std::string_view path);
  // Writes bytes as the whole new contents of the file at the native path
  // (ReplaceFileSafely). A device or a pipe is refused; a loop of links, or a
  // path whose directory is missing, gives PathNotFound.
  int ReplaceFileContents(const std::string& nativePath, std::string_view bytes);
  // A native path that no file can be at: a loop of links, or what a
  // relative path resolves to without a working directory (empty).
  bool LeadsNowhere(const std::string& nativePath);

  // The file on disk that a program path names: each part found as written,
  // else as a name chosen in a listing, else ignoring case; parts that do not
  // exist are kept as written.
  std::string ResolvePath(std::string_view path);
  // A listed name that the code page cannot show: remember which disk name
  // the shown name stood for in that directory (given as a program path).
  void RememberShownName(std::string_view dir, std::string_view shown, std::string diskName);

 private:
  std::string ResolveComponent(const std::string& nativeDir, std::string_view part);
  // A pipe, a socket or a device, whether named directly or through a link.
  bool IsSpecialFile(const std::string& nativePath);
  int CodeFor(int error, IoDirection direction, const std::string& nativePath);
  int FillEntry(DirectorySearch& search, const std::string& diskName, FoundEntry& entry);
  int FindTypedEntry(DirectorySearch& search, FoundEntry& entry, int listError);
  // A relative path while the working directory is gone.
  bool NeedsMissingWorkingDirectory(std::string_view path);

  std::shared_ptr<FileSystem> fs_;
  std::string workingDir_;
  std::map<std::string, std::string> shownNames_;  // nativeDir + '\0' + shown -> disk name
};

}  // namespace k1804
