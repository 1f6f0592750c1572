#pragma once
// The file services the file commands call: DOS-style results (a result
// code, names matched against a mask, attributes) over the FileSystem seam,
// so that the commands keep one simple contract on every host. Paths and names are code page 866
// text in the program (dos_path.h); on disk they are UTF-8. Every operation reports a DOS result
// code: 0 for success, else one of dos::.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_services/dos_path.h"
#include "file_services/file_system.h"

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

enum class IoDirection { Read, Write };

// The DOS code for an errno value. ENOENT gives FileNotFound; the caller
// turns it into PathNotFound when the directory itself is missing. EIO is a
// read or a write fault by direction.
int DosCodeFromErrno(int error, IoDirection direction);

struct FoundEntry {
  uint8_t Attributes = 0;
  uint32_t Time = 0;
  int64_t Size = 0;      // the true size: today's files pass 2 GiB
  std::string Name;      // code page 866, as shown
  std::string DiskName;  // the name on disk
};

// A directory search in progress (FindFirstEntry / FindNextEntry).
struct DirectorySearch {
  std::filesystem::path nativeDir;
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
  void SetWorkingDirectory(std::filesystem::path nativeDir) { workingDir_ = std::move(nativeDir); }
  std::filesystem::path WorkingDirectory();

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
  int ReplaceFileContents(const std::filesystem::path& nativePath, std::string_view bytes);
  // A native path that no file can be at: a loop of links, or what a
  // relative path resolves to without a working directory (empty).
  bool LeadsNowhere(const std::filesystem::path& nativePath);

  // The file on disk that a program path names: each part found as written,
  // else as a name chosen in a listing, else ignoring case; parts that do not
  // exist are kept as written.
  std::filesystem::path ResolvePath(std::string_view path);
  // A listed name that the code page cannot show: remember which disk name
  // the shown name stood for in that directory (given as a program path).
  void RememberShownName(std::string_view dir, std::string_view shown, std::string diskName);

 private:
  // The disk name of one part of a program path in that directory.
  std::string ResolveComponent(const std::filesystem::path& nativeDir, std::string_view part);
  // The directory a program path names, without separators at its end; the
  // working directory for an empty one.
  std::filesystem::path DirectoryOf(std::string_view dir);
  // A pipe, a socket or a device, whether named directly or through a link.
  bool IsSpecialFile(const std::filesystem::path& nativePath);
  int CodeFor(int error, IoDirection direction, const std::filesystem::path& nativePath);
  int FillEntry(DirectorySearch& search, const std::string& diskName, FoundEntry& entry);
  int FindTypedEntry(DirectorySearch& search, FoundEntry& entry, int listError);
  // A relative path while the working directory is gone.
  bool NeedsMissingWorkingDirectory(std::string_view path);

  std::shared_ptr<FileSystem> fs_;
  std::filesystem::path workingDir_;
  // (native directory, shown name) -> disk name
  std::map<std::pair<std::filesystem::path, std::string>, std::string> shownNames_;
};

}  // namespace k1804
