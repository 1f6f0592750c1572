#include "backups/backup_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "machine/k04_format.h"
#include "platform/whole_file.h"

namespace k1804 {
namespace fs = std::filesystem;

// What a folder of backups holds, read in one pass.
struct FolderScan {
  std::vector<std::string> backups;      // stamps of the k04 files, oldest first
  std::vector<std::string> names;        // stamps of the name files
  std::vector<std::string> temporaries;  // file names of files being (or left half) written
};

namespace {

constexpr std::string_view kBackupExtension = ".k04";
constexpr std::string_view kNameExtension = ".name";
constexpr size_t kStampLength = 19;  // YYYYMMDD-HHMMSS-NNN
constexpr int kMaxCountInSecond = 999;
// A temporary file this old was left by a session that was killed mid-write.
constexpr auto kStaleTemporary = std::chrono::minutes(10);

std::string Reason(int error) { return std::strerror(error); }

bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsStamp(std::string_view text) {
  return text.size() == kStampLength && IsDigits(text.substr(0, 8)) && text[8] == '-' &&
         IsDigits(text.substr(9, 6)) && text[15] == '-' && IsDigits(text.substr(16, 3));
}

// The stamp of a file name that ends in extension, or empty.
std::string StampOf(std::string_view fileName, std::string_view extension) {
  if (fileName.size() != kStampLength + extension.size()) return {};
  if (fileName.substr(kStampLength) != extension) return {};
  const std::string_view stamp = fileName.substr(0, kStampLength);
  return IsStamp(stamp) ? std::string(stamp) : std::string();
}

// "YYYYMMDD-HHMMSS" and the count within that second.
std::string StampText(const std::string& second, int count) {
  std::string digits = std::to_string(count);
  return second + "-" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

int CountOf(const std::string& stamp) { return std::atoi(stamp.c_str() + 16); }

std::string SecondOf(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// "2026-12-23 22:49:50" in local time, from a stamp in UTC.
std::string LocalTimeOf(const std::string& stamp) {
  std::tm utc{};
  utc.tm_year = std::atoi(stamp.substr(0, 4).c_str()) - 1900;
  utc.tm_mon = std::atoi(stamp.substr(4, 2).c_str()) - 1;
  utc.tm_mday = std::atoi(stamp.substr(6, 2).c_str());
  utc.tm_hour = std::atoi(stamp.substr(9, 2).c_str());
  utc.tm_min = std::atoi(stamp.substr(11, 2).c_str());
  utc.tm_sec = std::atoi(stamp.substr(13, 2).c_str());
  const std::time_t when = timegm(&utc);
  std::tm local{};
  localtime_r(&when, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

constexpr std::string_view kTemporaryPrefix = ".tmp-k1804-";

// 0 or an errno value.
int ScanFolder(const fs::path& folder, FolderScan& scan) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return errno;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view fileName = entry->d_name;
    if (std::string stamp = StampOf(fileName, kBackupExtension); !stamp.empty())
      scan.backups.push_back(std::move(stamp));
    else if (std::string name = StampOf(fileName, kNameExtension); !name.empty())
      scan.names.push_back(std::move(name));
    else if (fileName.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix)
      scan.temporaries.emplace_back(fileName);
  }
  const int error = errno;
  ::closedir(dir);
  std::sort(scan.backups.begin(), scan.backups.end());
  return error;
}

bool ReadWhole(const fs::path& file, std::string& bytes) { return ReadWholeFile(file, bytes).ok(); }

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// A new file in folder holding bytes, under a name no listing takes for a
// backup (it starts with a dot). 0 or an errno value; on failure nothing is left.
int WriteTemporary(const fs::path& folder, std::string_view bytes, mode_t mode, fs::path& temp) {
  const FileSizeSignalIgnored sizeLimitReported;
  static int counter = 0;
  int fd = -1;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temp = folder / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
                     std::to_string(++counter));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    error = fd < 0 ? errno : 0;
  }
  if (error) return error;
  error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && !error) error = errno;
  if (error) ::unlink(temp.c_str());
  return error;
}

// Gives temp the name target unless target exists (EEXIST then). Where the
// file system cannot rename without replacing, a hard link does the same.
int PlaceWithoutReplacing(const fs::path& temp, const fs::path& target) {
#ifdef RENAME_NOREPLACE  // not in every C library (the web page's has no renameat2)
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  // Neither (a FAT disk): look, then rename; a race here is one in a million.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Creates folder and the missing folders above it, each private to the user.
int MakeFolders(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder)
    if (const int error = MakeFolders(parent)) return error;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

int RowsIn(const std::string& k04) {
  const K04Numbers parsed = ParseK04(k04);
  int rows = 0;
  for (size_t i = 0; i < parsed.numbers.size(); ++i)
    if (parsed.numbers[i] != 0) rows = static_cast<int>(i / 32) + 1;
  return std::min(rows, 16);
}

// The name as one line of text that a terminal shows as it is.
std::string Printable(std::string_view name) {
  std::string out;
  for (unsigned char c : name) out += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  return out;
}

}  // namespace

BackupFolderChoice BackupFolderFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is not to be used.
  if (state && state[0] == '/') return {fs::path(state) / "k1804" / "backups", {}};
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0')
    return {fs::path(home) / ".local" / "state" / "k1804" / "backups", {}};
  return {{}, "neither XDG_STATE_HOME nor HOME is set"};
}

BackupStore::BackupStore(fs::path folder, Clock clock)
    : on_(true), folder_(std::move(folder)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::time(nullptr); };
}

BackupStore BackupStore::Unavailable(std::string whyNot) {
  BackupStore store;
  store.on_ = true;
  store.unavailable_ = std::move(whyNot);
  return store;
}

BackupStore BackupStore::FromEnvironment() {
  BackupFolderChoice choice = BackupFolderFromEnvironment();
  if (choice.folder.empty()) return Unavailable(choice.whyNot);
  return BackupStore(std::move(choice.folder));
}

BackupStore::Outcome BackupStore::Write(std::string_view k04, std::string_view nameUtf8) {
  if (!on_) return Outcome::Off;
  std::string error = unavailable_;
  if (error.empty()) {
    const Outcome outcome = WriteIfChanged(k04, nameUtf8, error);
    if (outcome != Outcome::Failed) return outcome;
  }
  if (failures_++ == 0) firstFailure_ = error;
  return Outcome::Failed;
}

bool BackupStore::FolderUnchanged(const struct stat& now) const {
  return knownFolder_ && now.st_ino == knownIno_ && now.st_mtim.tv_sec == knownMtime_.tv_sec &&
         now.st_mtim.tv_nsec == knownMtime_.tv_nsec;
}

void BackupStore::RememberFolder() {
  struct stat now {};
  knownFolder_ = ::stat(folder_.c_str(), &now) == 0;
  knownIno_ = now.st_ino;
  knownMtime_ = now.st_mtim;
}

BackupStore::Outcome BackupStore::WriteIfChanged(std::string_view k04, std::string_view nameUtf8,
                                                 std::string& error) {
  const auto fail = [&](int e) {
    error = folder_.string() + ": " + Reason(e);
    knownFolder_ = false;
    return Outcome::Failed;
  };
  if (const int e = MakeFolders(folder_)) return fail(e);
  struct stat now {};
  if (::stat(folder_.c_str(), &now) != 0) return fail(errno);
  // Nothing came or went since this session last looked: the newest is the
  // one it knows, and reading the folder again can be spared.
  if (FolderUnchanged(now) && !newestStamp_.empty() && newestBytes_ == k04)
    return Outcome::Unchanged;
  FolderScan scan;
  if (const int e = ScanFolder(folder_, scan)) return fail(e);
  if (!scan.backups.empty()) {
    const std::string& stamp = scan.backups.back();
    std::string newest;
    if (stamp == newestStamp_) {
      newest = newestBytes_;
    } else if (!ReadWhole(folder_ / (stamp + std::string(kBackupExtension)), newest)) {
      // Written by another session and gone already, or unreadable: it
      // counts as different.
      newest.clear();
    } else {
      newestStamp_ = stamp;
      newestBytes_ = newest;
    }
    if (newest == k04) {
      RememberFolder();
      return Outcome::Unchanged;
    }
  }
  std::string stamp;
  if (!WriteNew(k04, nameUtf8, scan, stamp, error)) {
    knownFolder_ = false;
    return Outcome::Failed;
  }
  scan.backups.push_back(stamp);
  RemoveBeyondKept(scan);
  RememberFolder();
  return Outcome::Written;
}

std::string BackupStore::NextStamp(const FolderScan& scan) const {
  const std::string second = SecondOf(clock_());
  int next = 0;
  for (const std::vector<std::string>* stamps : {&scan.backups, &scan.names})
    for (const std::string& stamp : *stamps)
      if (stamp.compare(0, second.size(), second) == 0) next = std::max(next, CountOf(stamp) + 1);
  return StampText(second, next);
}

bool BackupStore::WriteNew(std::string_view k04, std::string_view nameUtf8, const FolderScan& scan,
                           std::string& stamp, std::string& error) {
  fs::path nameTemp, k04Temp;
  int e = WriteTemporary(folder_, std::string(nameUtf8) + "\n", 0600, nameTemp);
  if (!e) {
    e = WriteTemporary(folder_, k04, 0600, k04Temp);
    if (e) ::unlink(nameTemp.c_str());
  }
  if (e) {
    error = folder_.string() + ": " + Reason(e);
    return false;
  }
  // The name goes first, so that a listed backup always has its name; taking
  // a stamp by a rename that never replaces keeps two sessions apart.
  stamp = NextStamp(scan);
  for (int attempt = 0; attempt <= kMaxCountInSecond; ++attempt) {
    if (CountOf(stamp) > kMaxCountInSecond) {
      e = EEXIST;
      break;
    }
    const fs::path nameFile = folder_ / (stamp + std::string(kNameExtension));
    const fs::path k04File = folder_ / (stamp + std::string(kBackupExtension));
    e = PlaceWithoutReplacing(nameTemp, nameFile);
    if (!e) {
      e = PlaceWithoutReplacing(k04Temp, k04File);
      if (!e) {
        newestStamp_ = stamp;
        newestBytes_ = std::string(k04);
        return true;
      }
      // The name is placed again with the next stamp.
      ::rename(nameFile.c_str(), nameTemp.c_str());
    }
    if (e != EEXIST) break;
    stamp = StampText(stamp.substr(0, 15), CountOf(stamp) + 1);
  }
  ::unlink(nameTemp.c_str());
  ::unlink(k04Temp.c_str());
  error = folder_.string() + ": " + (e == EEXIST ? "too many backups in one second" : Reason(e));
  return false;
}

void BackupStore::RemoveBeyondKept(FolderScan& scan) {
  std::sort(scan.backups.begin(), scan.backups.end());
  const size_t beyond = scan.backups.size() > kBackupsKept ? scan.backups.size() - kBackupsKept : 0;
  for (size_t i = 0; i < beyond; ++i) {
    ::unlink((folder_ / (scan.backups[i] + std::string(kBackupExtension))).c_str());
    ::unlink((folder_ / (scan.backups[i] + std::string(kNameExtension))).c_str());
  }
  // Names whose backup is gone, older than every backup kept, and temporary
  // files of sessions that were killed while writing.
  const std::string& oldestKept = scan.backups[beyond];
  for (const std::string& name : scan.names)
    if (name < oldestKept) ::unlink((folder_ / (name + std::string(kNameExtension))).c_str());
  const std::time_t staleBefore =
      std::time(nullptr) -
      std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporary).count();
  for (const std::string& temporary : scan.temporaries) {
    const fs::path file = folder_ / temporary;
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && st.st_mtime < staleBefore) ::unlink(file.c_str());
  }
}

std::vector<BackupInfo> BackupStore::List() const {
  std::vector<BackupInfo> list;
  if (!on_ || folder_.empty()) return list;
  std::error_code ec;
  if (!fs::exists(folder_, ec)) return list;
  FolderScan scan;
  if (const int e = ScanFolder(folder_, scan))
    throw fs::filesystem_error("cannot list the backups", folder_,
                               std::error_code(e, std::generic_category()));
  std::vector<std::string> stamps = std::move(scan.backups);
  std::reverse(stamps.begin(), stamps.end());
  for (const std::string& stamp : stamps) {
    BackupInfo info;
    info.stamp = stamp;
    info.file = folder_ / (stamp + std::string(kBackupExtension));
    info.localTime = LocalTimeOf(stamp);
    std::string bytes;
    // Removed by another session since the folder was read; or empty, as a
    // crash of the whole system can leave a file whose data never reached
    // the disk (backups are not synced, to keep Enter quick; no backup is
    // ever empty).
    if (!ReadWhole(info.file, bytes) || bytes.empty()) continue;
    info.rows = RowsIn(bytes);
    std::string name;
    if (ReadWhole(folder_ / (stamp + std::string(kNameExtension)), name)) {
      name = name.substr(0, name.find('\n'));
      info.name = Printable(name);
    }
    if (info.name.empty()) info.name = "?";
    list.push_back(std::move(info));
  }
  return list;
}

std::string BackupStore::FailureNote() const {
  if (failures_ == 0) return {};
  std::string note = "k1804: the memory could not be backed up";
  if (failures_ > 1) note += " (" + std::to_string(failures_) + " times)";
  return note + ": " + firstFailure_;
}

bool WriteBackupTo(const BackupInfo& backup, const fs::path& out, bool overwrite,
                   std::string& error) {
  std::string bytes;
  if (const WholeFileResult read = ReadWholeFile(backup.file, bytes); !read.ok()) {
    error = backup.file.string() + ": " + Reason(read.error);
    return false;
  }
  struct stat st {};
  if (!overwrite && ::lstat(out.c_str(), &st) == 0) {
    error = out.string() + " exists (--force replaces it)";
    return false;
  }
  if (overwrite && ::stat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = out.string() + ": not a regular file";
    return false;
  }
  fs::path folder = out.parent_path();
  if (folder.empty()) folder = ".";
  fs::path temp;
  int e = WriteTemporary(folder, bytes, 0666, temp);
  if (!e) {
    e = overwrite ? (::rename(temp.c_str(), out.c_str()) == 0 ? 0 : errno)
                  : PlaceWithoutReplacing(temp, out);
    if (e) ::unlink(temp.c_str());
  }
  if (e == EEXIST) {
    error = out.string() + " exists (--force replaces it)";
    return false;
  }
  if (e) {
    error = out.string() + ": " + Reason(e);
    return false;
  }
  return true;
}

std::string BackupListingLine(int number, const BackupInfo& backup) {
  return std::to_string(number) + "  " + backup.localTime + "  " + std::to_string(backup.rows) +
         "  " + backup.name;
}

}  // namespace k1804
