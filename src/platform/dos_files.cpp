#include "platform/dos_files.h"

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/cp866.h"
#include "platform/whole_file.h"

namespace k1804 {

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

// ---- path text ----

PathParts SplitPath(std::string_view path) {
  size_t dirEnd = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (IsPathSeparator(path[i]) || path[i] == ':') dirEnd = i + 1;
  PathParts parts;
  parts.dir = std::string(path.substr(0, dirEnd));
  const std::string_view rest = path.substr(dirEnd);
  const size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(rest);
  } else {
    parts.name = std::string(rest.substr(0, dot));
    parts.ext = std::string(rest.substr(dot));
  }
  return parts;
}

uint8_t FoldCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);  // а..п
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);  // р..я
  if (c >= 0xF0 && c <= 0xF7) return static_cast<uint8_t>(c & ~1);    // Ё ё Є є Ї ї Ў ў
  return c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(static_cast<uint8_t>(x)) == FoldCase(static_cast<uint8_t>(y));
         });
}

namespace {

struct NameAndExt {
  std::string_view name, ext;
};

// The name part and the extension part (without its dot); "." and ".." are
// all name.
NameAndExt SplitNameExt(std::string_view s) {
  if (s == "." || s == "..") return {s, {}};
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// "*" takes the rest of the part; "?" takes one character, or none once the
// name has ended, as the blank-padded fields of DOS matched.
bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t j = 0;
  for (char pc : pattern) {
    if (pc == '*') return true;
    if (pc == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() ||
        FoldCase(static_cast<uint8_t>(pc)) != FoldCase(static_cast<uint8_t>(name[j])))
      return false;
    ++j;
  }
  return j == name.size();
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  const NameAndExt p = SplitNameExt(pattern);
  const NameAndExt n = SplitNameExt(name);
  return MatchPart(p.name, n.name) && MatchPart(p.ext, n.ext);
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string Cp866NameFromDisk(std::string_view utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp < 0x20 || cp == 0x7F || cp == '\\') {
      // A name is shown as text: no control characters; and no "\", which
      // the program takes for a separator.
      out += '?';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp == 0xA0) {
      out += static_cast<char>(0xFF);
    } else {
      const uint8_t b = UnicodeToCp866(cp);
      out += b == 0 ? '?' : static_cast<char>(b);
    }
  }
  return out;
}

std::string DiskNameFromCp866(std::string_view cp866) {
  std::string out;
  for (char c : cp866) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, b == 0xFF ? char32_t{0xA0} : Cp866ToUnicode(b));
    }
  }
  return out;
}

uint32_t PackDosTime(std::time_t time) {
  std::tm t{};
  localtime_r(&time, &t);
  const int year = t.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980, 0:00
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  const uint32_t clock = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | clock;
}

// ---- the operating system ----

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
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.links = static_cast<uint64_t>(st.st_nlink);
  s.owner = st.st_uid;
  s.group = st.st_gid;
  return s;
}

}  // namespace

int FileSystem::Open(const std::string& path, int flags, unsigned mode, int& fd) {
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

int FileSystem::Stat(const std::string& path, DiskStat& stat) {
  struct stat st {};
  if (::stat(path.c_str(), &st) < 0) return errno;
  stat = FromStat(st);
  return 0;
}

int FileSystem::LinkStat(const std::string& path, DiskStat& stat) {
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

int FileSystem::RealPath(const std::string& path, std::string& resolved) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) return errno;
  resolved = r;
  std::free(r);
  return 0;
}

int FileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) < 0 ? errno : 0;
}

int FileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()) < 0 ? errno : 0; }

int FileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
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

std::string FileSystem::WorkingDirectory() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

// ---- files opened for reading ----

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
  if (this != &other) {
    Close();
    fs_ = std::move(other.fs_);
    fd_ = other.fd_;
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
    const int error = fs_->Read(fd_, buffer, left < sizeof buffer ? left + 1 : sizeof buffer, done);
    if (error) return DosCodeFromErrno(error, IoDirection::Read);
    if (done == 0) return dos::Ok;
    bytes.append(buffer, done);
    if (bytes.size() > limit) {
      bytes.resize(limit);
      return dos::ReadFault;
    }
  }
}

int ReadFile::Close() {
  if (fd_ < 0) return dos::Ok;
  const int error = fs_->Close(fd_);
  fd_ = -1;
  return DosCodeFromErrno(error, IoDirection::Read);
}

// ---- the DOS services ----

namespace {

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

std::string JoinNative(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string ParentOf(const std::string& nativePath) {
  std::string p = nativePath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string BaseOf(const std::string& nativePath) {
  std::string p = nativePath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

uint8_t AttributesOf(const DiskStat& s, std::string_view diskName) {
  uint8_t a = 0;
  if (s.type == DiskStat::Type::Directory) a |= attr::Directory;
  if (s.type == DiskStat::Type::Regular) a |= attr::Archive;
  if (s.type == DiskStat::Type::Other) a |= attr::System;
  if (!(s.permissions & 0200)) a |= attr::ReadOnly;
  if (!diskName.empty() && diskName[0] == '.' && diskName != "." && diskName != "..")
    a |= attr::Hidden;
  return a;
}

int64_t SizeOf(const DiskStat& s) {
  if (s.type == DiskStat::Type::Directory) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(s.size, INT64_MAX));
}

}  // namespace

DosFileServices::DosFileServices() : fs_(std::make_shared<FileSystem>()) {}

std::string DosFileServices::WorkingDirectory() {
  return workingDir_.empty() ? fs_->WorkingDirectory() : workingDir_;
}

std::string DosFileServices::ExpandPath(std::string_view path) {
  std::vector<std::string> parts;
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  if (!absolute) {
    const std::string base = Cp866NameFromDisk(WorkingDirectory());
    for (std::string_view part : PathComponents(base)) parts.emplace_back(part);
  }
  for (std::string_view part : PathComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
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

std::string DosFileServices::ResolveComponent(const std::string& nativeDir, std::string_view part) {
  const std::string exact = DiskNameFromCp866(part);
  DiskStat st;
  if (fs_->Stat(JoinNative(nativeDir, exact), st) == 0) return exact;
  const auto shown = shownNames_.find(nativeDir + '\0' + std::string(part));
  if (shown != shownNames_.end() && fs_->Stat(JoinNative(nativeDir, shown->second), st) == 0)
    return shown->second;
  std::vector<std::string> names;
  if (fs_->ListDirectory(nativeDir, names) != 0) return exact;
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (SameNameIgnoringCase(Cp866NameFromDisk(name), part)) return name;
  return exact;
}

bool DosFileServices::NeedsMissingWorkingDirectory(std::string_view path) {
  return (path.empty() || !IsPathSeparator(path[0])) && WorkingDirectory().empty();
}

std::string DosFileServices::ResolvePath(std::string_view path) {
  // Without a working directory a relative path leads nowhere: empty, which
  // no operation takes, so that nothing is written anywhere else instead.
  if (NeedsMissingWorkingDirectory(path)) return {};
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  std::string native = absolute ? std::string("/") : WorkingDirectory();
  for (std::string_view part : PathComponents(path)) {
    if (part == "." || part == "..") {
      native = JoinNative(native, part);
    } else {
      native = JoinNative(native, ResolveComponent(native, part));
    }
  }
  if (!path.empty() && IsPathSeparator(path.back()) && native.back() != '/') native += '/';
  return native;
}

void DosFileServices::RememberShownName(std::string_view dir, std::string_view shown,
                                        std::string diskName) {
  std::string nativeDir = dir.empty() ? WorkingDirectory() : ResolvePath(dir);
  while (nativeDir.size() > 1 && nativeDir.back() == '/') nativeDir.pop_back();
  shownNames_[nativeDir + '\0' + std::string(shown)] = std::move(diskName);
}

int DosFileServices::CodeFor(int error, IoDirection direction, const std::string& nativePath) {
  if (error != ENOENT) return DosCodeFromErrno(error, direction);
  DiskStat st;
  const bool dirExists = fs_->Stat(ParentOf(nativePath), st) == 0 &&
                         st.type == DiskStat::Type::Directory;
  return dirExists ? dos::FileNotFound : dos::PathNotFound;
}

int DosFileServices::GetFileAttributes(std::string_view path, uint8_t& attributes) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const std::string native = ResolvePath(path);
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
  search.nativeDir = parts.dir.empty() ? WorkingDirectory() : ResolvePath(parts.dir);
  while (search.nativeDir.size() > 1 && search.nativeDir.back() == '/') search.nativeDir.pop_back();
  search.namePattern = parts.name + parts.ext;
  search.attributes = attributes;
  if (const int error = fs_->ListDirectory(search.nativeDir, search.names)) {
    // A directory that may be searched but not listed still opens a name as typed.
    if ((error == EACCES || error == EPERM) && !HasWildcards(search.namePattern))
      return FindTypedEntry(search, entry, error);
    return error == ENOENT ? dos::PathNotFound : DosCodeFromErrno(error, IoDirection::Read);
  }
  std::sort(search.names.begin(), search.names.end());
  if (search.nativeDir != "/") search.names.insert(search.names.begin(), {".", ".."});
  return FindNextEntry(search, entry);
}

int DosFileServices::FillEntry(DirectorySearch& search, const std::string& diskName,
                               FoundEntry& entry) {
  DiskStat st;
  if (const int error = fs_->Stat(JoinNative(search.nativeDir, diskName), st))
    return DosCodeFromErrno(error, IoDirection::Read);
  entry.attributes = AttributesOf(st, diskName);
  entry.time = PackDosTime(st.modified);
  entry.size = SizeOf(st);
  entry.name = Cp866NameFromDisk(diskName);
  entry.diskName = diskName;
  return dos::Ok;
}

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
    const std::string& diskName = search.names[search.next++];
    if (!MatchesDosPattern(search.namePattern, Cp866NameFromDisk(diskName))) continue;
    const int code = FillEntry(search, diskName, entry);
    // gone meanwhile, or a dangling or looping link
    if (code == dos::FileNotFound || code == dos::PathNotFound) continue;
    if (code != dos::Ok) return code;
    if ((entry.attributes & kSpecial & ~search.attributes) == 0) return dos::Ok;
  }
  return dos::NoMoreFiles;
}

bool DosFileServices::IsSpecialFile(const std::string& nativePath) {
  DiskStat st;
  return fs_->Stat(nativePath, st) == 0 && st.type == DiskStat::Type::Other;
}

int DosFileServices::OpenForReading(std::string_view path, ReadFile& file) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const std::string native = ResolvePath(path);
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
    fs_->Close(fd);
    return dos::AccessDenied;
  }
  file = ReadFile{};
  file.fs_ = fs_;
  file.fd_ = fd;
  return dos::Ok;
}

int DosFileServices::CreateForWriting(std::string_view path) {
  if (NeedsMissingWorkingDirectory(path)) return dos::PathNotFound;
  const std::string native = ResolvePath(path);
  if (IsSpecialFile(native)) return dos::AccessDenied;  // as for reading
  int fd = -1;
  if (const int error = fs_->Open(native, O_WRONLY | O_CREAT, 0666, fd))
    return CodeFor(error, IoDirection::Write, native);
  return DosCodeFromErrno(fs_->Close(fd), IoDirection::Write);
}

int DosFileServices::ReplaceFileContents(const std::string& nativePath, std::string_view bytes) {
  if (nativePath.empty() || nativePath[0] != '/') return dos::PathNotFound;  // no working directory
  DiskStat old;
  // Never write over a device or a pipe.
  if (fs_->Stat(nativePath, old) == 0 && old.type == DiskStat::Type::Other)
    return dos::AccessDenied;
  return CodeFor(ReplaceFileSafely(*fs_, nativePath, bytes), IoDirection::Write, nativePath);
}

bool DosFileServices::LeadsNowhere(const std::string& nativePath) {
  DiskStat st;
  return nativePath.empty() || fs_->Stat(nativePath, st) == ELOOP;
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

void SyncDirectory(FileSystem& fs, const std::string& dir) {
  int fd = -1;
  if (fs.Open(dir, O_RDONLY | O_DIRECTORY, 0, fd) == 0) {
    fs.Sync(fd);
    fs.Close(fd);
  }
}

// The file a path leads to, with a dangling link's target created as a
// redirection would: existed tells whether there was a file before.
int FindTarget(FileSystem& fs, const std::string& path, std::string& target, DiskStat& old,
               bool& existed) {
  target = path;
  existed = false;
  if (path.back() == '/') {
    const int error = fs.Stat(path, old);
    return error ? error : EISDIR;  // "x/" names a directory or nothing
  }
  int error = fs.Stat(path, old);
  DiskStat link;
  if (error == ENOENT && fs.LinkStat(path, link) == 0 && link.type == DiskStat::Type::Link) {
    int fd = -1;
    if (const int createError = fs.Open(path, O_WRONLY | O_CREAT, 0666, fd)) return createError;
    fs.Close(fd);
    error = fs.Stat(path, old);
  } else if (error == ENOENT) {
    return 0;  // a new file
  }
  if (error) return error;  // ELOOP for a loop of links, EACCES, ENOTDIR, ...
  existed = true;
  if (old.type == DiskStat::Type::Directory) return EISDIR;
  if (old.type != DiskStat::Type::Regular) return EINVAL;
  std::string real;
  if (fs.RealPath(path, real) == 0) target = real;  // write through a link, not over it
  return 0;
}

}  // namespace

int ReplaceFileSafely(FileSystem& fs, const std::string& path, std::string_view bytes) {
  static unsigned counter = 0;
  if (path.empty()) return ENOENT;
  const FileSizeSignalIgnored sizeLimitReported;
  std::string target;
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

  const std::string dir = ParentOf(target);
  std::string temp;
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = JoinNative(dir, TemporaryName(BaseOf(target), ++counter));
    error = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
  }
  if (existed && (error == EACCES || error == EPERM)) return writeOldInPlace();  // no new file here
  if (error) {
    if (existed) fs.Close(oldFd);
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

}  // namespace k1804
