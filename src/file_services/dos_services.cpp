/*
 * Carries out DOS-style file requests through a FileSystem and turns the errno values it returns
 * into DOS codes. A program path is split into components, and each one is matched to a disk name
 * inside the directory resolved so far, with the remembered shown names as a fallback. The
 * resulting native path then goes to the stat, open, list or write calls. Operations on program
 * paths check for a missing working directory before they resolve anything. A search takes one
 * listing of the directory at the start, and later steps walk that list while looking at each
 * matching entry afresh.
 */
#include "file_services/dos_services.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace k1804 {

namespace fs = std::filesystem;

// An errno value not listed here becomes InvalidFunction, so an unfamiliar failure still never
// reads as success.
int DosCodeFromErrno(int error, IoDirection direction) {
  switch (error) {
    case 0: return dos::Ok;
    case ENOENT: return dos::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos::PathNotFound;
    case EMFILE:
    case ENFILE: return dos::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EBUSY:
    case ETXTBSY: return dos::AccessDenied;
    case EINVAL:
    case EBADF: return dos::InvalidAccessCode;
    case EROFS: return dos::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT: return dos::DriveNotReady;
    case EMEDIUMTYPE: return dos::UnknownMedia;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos::WriteFault;
    case EIO: return direction == IoDirection::Read ? dos::ReadFault : dos::WriteFault;
    case EUCLEAN:
    case EREMOTEIO: return dos::HardwareFailure;
    default: return dos::InvalidFunction;
  }
}

// ---- files opened for reading ----

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  // Moving a file onto itself must do nothing: Close would drop the descriptor that is about to be
  // taken over. Otherwise Close has to run before fs_ is replaced, because the old descriptor
  // belongs to the old file system.
  if (this != &other) {
    Close();
    fs_ = std::move(other.fs_);
    fd_ = other.fd_;
    // Without this, both objects would close the same descriptor.
    other.fd_ = -1;
  }
  return *this;
}

int ReadFile::ReadAll(std::string& bytes, size_t limit) {
  bytes.clear();
  char buffer[4096];
  for (;;) {
    size_t done = 0;
    // One byte past the limit tells a longer file from one of just that size.
    const size_t left = limit - bytes.size();
    // The subtraction above cannot wrap, since the loop returns as soon as bytes exceeds limit.
    // One is added only when left is below the buffer size, so the request always fits the buffer,
    // and a limit of SIZE_MAX does not overflow.
    const int error = fs_->Read(fd_, buffer, left < sizeof buffer ? left + 1 : sizeof buffer, done);
    if (error) return DosCodeFromErrno(error, IoDirection::Read);
    if (done == 0) return dos::Ok;
    bytes.append(buffer, done);
    // With a limit of 10, a file of 11 bytes arrives as 11, is cut to 10 and gives ReadFault; one
    // of exactly 10 reaches the zero-byte read and gives Ok.
    if (bytes.size() > limit) {
      bytes.resize(limit);
      return dos::ReadFault;
    }
  }
}

// Closing twice is harmless, and a ReadFile that never held a file does not touch its null fs_.
// The descriptor is forgotten even when the close fails, because its number may already belong to
// another file.
int ReadFile::Close() {
  if (fd_ < 0) return dos::Ok;
  const int error = fs_->Close(fd_);
  fd_ = -1;
  return DosCodeFromErrno(error, IoDirection::Read);
}

// ---- the DOS services ----

namespace {

// The parts are views into path, so the text must outlive them. Empty parts are dropped: "a//b/"
// gives "a" and "b". The loop runs one step past the end to deliver the last part.
std::vector<std::string_view> PathComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

uint8_t AttributesOf(const DiskStat& s, std::string_view diskName) {
  uint8_t a = 0;
  if (s.type == DiskStat::Type::Directory) a |= attr::Directory;
  if (s.type == DiskStat::Type::Regular) a |= attr::Archive;
  if (s.type == DiskStat::Type::Other) a |= attr::System;
  // Only the owner's write bit counts, whoever runs the program.
  if (!(s.permissions & 0200)) a |= attr::ReadOnly;
  if (!diskName.empty() && diskName[0] == '.' && diskName != "." && diskName != "..")
    a |= attr::Hidden;
  return a;
}

int64_t SizeOf(const DiskStat& s) {
  if (s.type == DiskStat::Type::Directory) return 0;
  // Clamped first, as a larger unsigned size would turn negative in the cast.
  return static_cast<int64_t>(std::min<uint64_t>(s.size, INT64_MAX));
}

}  // namespace

DosFileServices::DosFileServices() : fs_(std::make_shared<FileSystem>()) {}

fs::path DosFileServices::WorkingDirectory() {
  return workingDir_.empty() ? fs_->WorkingDirectory() : workingDir_;
}

// Works on the text alone, without asking whether the parts exist: from /home/a, "..\B\" becomes
// "/home/B/". Here ".." removes the part written before it, even if that is a link, while
// ResolvePath leaves ".." to the disk.
std::string DosFileServices::ExpandPath(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  if (!absolute) {
    const std::string base = Cp866NameFromDisk(WorkingDirectory().native());
    for (std::string_view part : PathComponents(base)) parts.emplace_back(part);
  }
  for (std::string_view part : PathComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  std::string out;
  for (const std::string& part : parts) {
    out += kPathSeparator;
    out += part;
  }
  if (out.empty() || (!path.empty() && IsPathSeparator(path.back()))) out += kPathSeparator;
  return out;
}

// The exact name is tried first, so that names differing only in case can each be reached.
std::string DosFileServices::ResolveComponent(const fs::path& nativeDir, std::string_view part) {
  std::string exact = DiskNameFromCp866(part);
  DiskStat st;
  if (fs_->Stat(nativeDir / exact, st) == 0) return exact;
  // The key is the directory path as spelled, so the same directory reached by another spelling
  // does not match. The stat skips a remembered name that has since gone.
  const auto shown = shownNames_.find({nativeDir, std::string(part)});
  if (shown != shownNames_.end() && fs_->Stat(nativeDir / shown->second, st) == 0)
    return shown->second;
  std::vector<std::string> names;
  if (fs_->ListDirectory(nativeDir, names) != 0) return exact;
  // Listing order is arbitrary; sorting makes the same file win each time. By byte order "README"
  // comes before "readme".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (SameNameIgnoringCase(Cp866NameFromDisk(name), part)) return name;
  // Nothing matched: the typed name lets a new file be created under it, or lets the later call
  // report the error.
  return exact;
}

bool DosFileServices::NeedsMissingWorkingDirectory(std::string_view path) {
  return (path.empty() || !IsPathSeparator(path[0])) && WorkingDirectory().empty();
}

fs::path DosFileServices::ResolvePath(std::string_view path) {
  // Without a working directory a relative path leads nowhere: empty, which
  // no operation takes, so that nothing is written anywhere else instead.
  if (NeedsMissingWorkingDirectory(path)) return {};
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  fs::path native = absolute ? fs::path("/") : WorkingDirectory();
  for (std::string_view part : PathComponents(path)) {
    if (part == "." || part == "..") {
      // Kept for the system to follow, so ".." after a link to a directory leads to the parent of
      // the link's target.
      native /= part;
    } else {
      native /= ResolveComponent(native, part);
    }
  }
  if (!path.empty() && IsPathSeparator(path.back())) native /= "";  // "/" at the end, once
  return native;
}

fs::path DosFileServices::DirectoryOf(std::string_view dir) {
  return WithoutTrailingSeparators(dir.empty() ? WorkingDirectory() : ResolvePath(dir));
}

// When two disk names look alike in code page 866, the one remembered last wins.
void DosFileServices::RememberShownName(std::string_view dir, std::string_view shown,
                                        std::string diskName) {
  shownNames_[{DirectoryOf(dir), std::string(shown)}] = std::move(diskName);
}

// ENOENT alone does not tell a missing file from a missing directory, so the parent is checked.
// For /a/b the code is FileNotFound if /a is a directory, else PathNotFound. An error of 0 passes
// through as Ok.
int DosFileServices::CodeFor(int error, IoDirection direction, const fs::path& nativePath) {
  if (error != ENOENT) return DosCodeFromErrno(error, direction);
  DiskStat st;
  const bool dirExists = fs_->Stat(ParentOf(nativePath), st) == 0 &&
                         st.type == DiskStat::Type::Directory;
  return dirExists ? dos::FileNotFound : dos::PathNotFound;
}

int DosFileServices::GetFileAttributes(std::string_view path, uint8_t& attributes) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const fs::path native = ResolvePath(path);
  DiskStat st;
  if (const int error = fs_->Stat(native, st)) return CodeFor(error, IoDirection::Read, native);
  attributes = AttributesOf(st, BaseOf(native));
  return dos::Ok;
}

int DosFileServices::FindFirstEntry(std::string_view pattern, uint8_t attributes,
                                    DirectorySearch& search, FoundEntry& entry) {
  const PathParts parts = SplitPath(pattern);
  search = DirectorySearch{};
  if (NeedsMissingWorkingDirectory(parts.dir)) return dos::PathNotFound;
  search.nativeDir = DirectoryOf(parts.dir);
  search.namePattern = parts.name + parts.ext;
  search.attributes = attributes;
  if (const int error = fs_->ListDirectory(search.nativeDir, search.names)) {
    // A directory that may be searched but not listed still opens a name as typed.
    if ((error == EACCES || error == EPERM) && !HasWildcards(search.namePattern))
      return FindTypedEntry(search, entry, error);
    // ENOENT from the listing means the directory itself is missing.
    return error == ENOENT ? dos::PathNotFound : DosCodeFromErrno(error, IoDirection::Read);
  }
  std::sort(search.names.begin(), search.names.end());
  // ListDirectory leaves these two out; they are added after sorting so that they come first. The
  // root has neither.
  if (search.nativeDir != "/") search.names.insert(search.names.begin(), {".", ".."});
  return FindNextEntry(search, entry);
}

// Leaves entry as it was when the stat fails. DiskName keeps the exact name even where Name had to
// use "?".
int DosFileServices::FillEntry(DirectorySearch& search, const std::string& diskName,
                               FoundEntry& entry) {
  DiskStat st;
  if (const int error = fs_->Stat(search.nativeDir / diskName, st))
    return DosCodeFromErrno(error, IoDirection::Read);
  entry.Attributes = AttributesOf(st, diskName);
  entry.Time = PackDosTime(st.modified);
  entry.Size = SizeOf(st);
  entry.Name = Cp866NameFromDisk(diskName);
  entry.DiskName = diskName;
  return dos::Ok;
}

// With the directory unlistable, only the exact or a remembered name can be found, not one in
// another case. A missing name is reported as an exhausted search, as a listing without a match
// would be.
int DosFileServices::FindTypedEntry(DirectorySearch& search, FoundEntry& entry, int listError) {
  const std::string diskName = ResolveComponent(search.nativeDir, search.namePattern);
  const int code = FillEntry(search, diskName, entry);
  if (code == dos::FileNotFound) return dos::NoMoreFiles;
  if (code == dos::AccessDenied) return DosCodeFromErrno(listError, IoDirection::Read);
  return code;
}

int DosFileServices::FindNextEntry(DirectorySearch& search, FoundEntry& entry) {
  constexpr uint8_t kSpecial = attr::Hidden | attr::System | attr::Directory;
  while (search.next < search.names.size()) {
    // Advanced before anything can fail, so a call after an error goes on with the following name.
    const std::string& diskName = search.names[search.next++];
    if (!MatchesDosPattern(search.namePattern, Cp866NameFromDisk(diskName))) continue;
    const int code = FillEntry(search, diskName, entry);
    // gone meanwhile, or a dangling or looping link
    if (code == dos::FileNotFound || code == dos::PathNotFound) continue;
    if (code != dos::Ok) return code;
    // Hidden, system and directory entries need their bit in the search; read-only and archive
    // never exclude. A hidden directory, 0x12, searched with 0x10 leaves 0x02 and is skipped. A
    // skipped entry has already been written to entry, so its contents count only on Ok.
    if ((entry.Attributes & kSpecial & ~search.attributes) == 0) return dos::Ok;
  }
  return dos::NoMoreFiles;
}

// A failed stat answers false, which leaves the error to the open that follows.
bool DosFileServices::IsSpecialFile(const fs::path& nativePath) {
  DiskStat st;
  return fs_->Stat(nativePath, st) == 0 && st.type == DiskStat::Type::Other;
}

int DosFileServices::OpenForReading(std::string_view path, ReadFile& file) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const fs::path native = ResolvePath(path);
  // A pipe, a socket or a device, also behind a link, is no microprogram:
  // refused alike whichever way it is opened, before opening it can block,
  // fail in its own way or succeed.
  if (IsSpecialFile(native)) return dos::AccessDenied;
  int fd = -1;
  if (const int error = fs_->Open(native, O_RDONLY, 0, fd))
    return CodeFor(error, IoDirection::Read, native);
  DiskStat st;
  // A directory, a pipe or a device (/dev/zero never ends) is no microprogram.
  if (fs_->FileStat(fd, st) == 0 && st.type != DiskStat::Type::Regular) {
    fs_->Close(fd);  // opened for reading only: a failed close loses nothing
    return dos::AccessDenied;
  }
  // Replaced only after success, so a failed open leaves the caller's earlier file open. Sharing
  // fs_ keeps the file system alive for this descriptor even after SetFileSystem installs another.
  file = ReadFile{};
  file.fs_ = fs_;
  file.fd_ = fd;
  return dos::Ok;
}

int DosFileServices::CreateForWriting(std::string_view path) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const fs::path native = ResolvePath(path);
  if (IsSpecialFile(native)) return dos::AccessDenied;  // as for reading
  int fd = -1;
  // There is no O_TRUNC, so existing contents stay.
  if (const int error = fs_->Open(native, O_WRONLY | O_CREAT, 0666, fd))
    return CodeFor(error, IoDirection::Write, native);
  return DosCodeFromErrno(fs_->Close(fd), IoDirection::Write);
}

int DosFileServices::ReplaceFileContents(const fs::path& nativePath, std::string_view bytes) {
  if (!nativePath.is_absolute()) return dos::PathNotFound;  // no working directory
  DiskStat old;
  // Never write over a device or a pipe.
  if (fs_->Stat(nativePath, old) == 0 && old.type == DiskStat::Type::Other)
    return dos::AccessDenied;
  return CodeFor(WriteFileSafely(*fs_, nativePath, bytes).code, IoDirection::Write, nativePath);
}

// A merely missing file does not count, since one could still be created there.
bool DosFileServices::LeadsNowhere(const fs::path& nativePath) {
  DiskStat st;
  return nativePath.empty() || fs_->Stat(nativePath, st) == ELOOP;
}

}  // namespace k1804
