#include "backups/backup_store.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "file_services/file_system.h"
#include "machine/k04_format.h"

namespace k1804 {
namespace fs = std::filesystem;

// A backup as the folder holds it. The sequence, kept in its name file,
// orders the backups as they were written, whatever the clock said: 0 for a
// backup of a folder from before sequences were kept (those come first, by
// their stamps).
struct StoredBackup {
  std::string stamp;
  uint64_t sequence = 0;
};

// What a folder of backups holds, read in one pass.
struct FolderScan {
  std::vector<StoredBackup> backups;     // the k04 files, oldest first
  std::vector<std::string> names;        // stamps of the name files
  std::vector<std::string> temporaries;  // file names of files being (or left half) written
};

namespace {

constexpr std::string_view kBackupExtension = ".k04";
constexpr std::string_view kNameExtension = ".name";
constexpr std::string_view kSequenceWord = "sequence ";
constexpr size_t kStampLength = 19;  // YYYYMMDD-HHMMSS-NNN
constexpr int kMaxCountInSecond = 999;
// A backup is some 1.5 KB; a file in the folder of more than this is none.
constexpr size_t kLargestBackupFile = size_t{64} * 1024;
// A temporary file this old was left by a session that was killed mid-write;
// a name file this old without its backup lost it.
constexpr auto kStaleTemporary = std::chrono::minutes(10);

std::string Reason(int error) { return std::strerror(error); }

bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stamp of a file name that ends in extension, or empty.
std::string StampOf(std::string_view fileName, std::string_view extension) {
  if (fileName.size() != kStampLength + extension.size()) return {};
  if (fileName.substr(kStampLength) != extension) return {};
  const std::string_view stamp = fileName.substr(0, kStampLength);
  return IsBackupStamp(stamp) ? std::string(stamp) : std::string();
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

// Files being written: the safe writer's (".NAME.k1804-PID-N") and, from
// sessions of earlier versions, ".tmp-k1804-PID-N".
bool IsTemporaryName(std::string_view fileName) {
  return !fileName.empty() && fileName[0] == '.' &&
         (fileName.find(".k1804-") != std::string_view::npos ||
          fileName.substr(0, 11) == ".tmp-k1804-");
}

// The bytes of a regular file of the folder, never following a link: a pipe,
// a device or a link to one that someone left there is no backup, and reading
// it could wait for ever or never end. 0 or an errno value.
int ReadRegularFile(FileSystem& files, const fs::path& file, std::string& bytes) {
  bytes.clear();
  int fd = -1;
  if (const int error = files.Open(file, O_RDONLY | O_NOFOLLOW, 0, fd)) return error;
  DiskStat st;
  int error = files.FileStat(fd, st);
  if (!error && st.type != DiskStat::Type::Regular) error = EINVAL;
  if (!error && st.size > kLargestBackupFile) error = EFBIG;
  char buffer[4096];
  while (!error && bytes.size() <= kLargestBackupFile) {
    size_t n = 0;
    error = files.Read(fd, buffer, sizeof buffer, n);
    if (error || n == 0) break;
    bytes.append(buffer, n);
  }
  if (!error && bytes.size() > kLargestBackupFile) error = EFBIG;  // grew while read
  files.Close(fd);
  return error;
}

// A name file: the shown name on its first line, "sequence N" on its second.
struct NameFile {
  std::string name;
  uint64_t sequence = 0;
};

NameFile ParseNameFile(const std::string& text) {
  NameFile parsed;
  const size_t end = text.find('\n');
  parsed.name = text.substr(0, end);
  if (end == std::string::npos) return parsed;
  const std::string second = text.substr(end + 1, text.find('\n', end + 1) - end - 1);
  if (second.compare(0, kSequenceWord.size(), kSequenceWord) == 0) {
    const std::string digits = second.substr(kSequenceWord.size());
    if (!digits.empty() && digits.size() < 20 && IsDigits(digits))
      parsed.sequence = std::stoull(digits);
  }
  return parsed;
}

std::string NameFileText(std::string_view name, uint64_t sequence) {
  return std::string(name) + "\n" + std::string(kSequenceWord) + std::to_string(sequence) + "\n";
}

bool WrittenBefore(const StoredBackup& a, const StoredBackup& b) {
  return a.sequence != b.sequence ? a.sequence < b.sequence : a.stamp < b.stamp;
}

// 0 or an errno value. Only regular files count: nothing else is ever read.
int ScanFolder(FileSystem& files, const fs::path& folder, FolderScan& scan) {
  std::vector<std::string> fileNames;
  const int error = files.ListDirectory(folder, fileNames);
  for (const std::string& fileName : fileNames) {
    const bool temporary = IsTemporaryName(fileName);
    std::string stamp = StampOf(fileName, kBackupExtension);
    std::string name = StampOf(fileName, kNameExtension);
    if (stamp.empty() && name.empty() && !temporary) continue;
    DiskStat st;
    if (files.LinkStat(folder / fileName, st) != 0 || st.type != DiskStat::Type::Regular) continue;
    if (!stamp.empty())
      scan.backups.push_back({std::move(stamp), 0});
    else if (!name.empty())
      scan.names.push_back(std::move(name));
    else
      scan.temporaries.push_back(fileName);
  }
  for (StoredBackup& backup : scan.backups) {
    std::string text;
    if (ReadRegularFile(files, folder / (backup.stamp + std::string(kNameExtension)), text) == 0)
      backup.sequence = ParseNameFile(text).sequence;
  }
  std::sort(scan.backups.begin(), scan.backups.end(), WrittenBefore);
  return error;
}

// Creates folder and the missing folders above it, each private to the user.
int MakeFolders(FileSystem& files, const fs::path& folder) {
  DiskStat st;
  if (const int error = files.Stat(folder, st); error != ENOENT)
    return error ? error : st.type == DiskStat::Type::Directory ? 0 : ENOTDIR;
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder)
    if (const int error = MakeFolders(files, parent)) return error;
  if (const int error = files.MakeDirectory(folder, 0700); error != EEXIST) return error;
  return 0;
}

// Whether the folder is there to be read. A folder that is simply not there
// (no backup was ever written) is "absent"; one that cannot be reached (no
// permission, a loop of links, a link to nothing on the way) gives the reason.
enum class FolderReach { There, Absent, Unreachable };
FolderReach ReachFolder(FileSystem& files, const fs::path& folder, std::string& why) {
  DiskStat st;
  const int error = files.Stat(folder, st);
  if (error == 0) {
    if (st.type == DiskStat::Type::Directory) return FolderReach::There;
    why = Reason(ENOTDIR);
    return FolderReach::Unreachable;
  }
  if (error != ENOENT) {
    why = Reason(error);
    return FolderReach::Unreachable;
  }
  // Missing somewhere on the way: a link that leads nowhere is no absence.
  fs::path walked;
  for (const fs::path& part : folder) {
    walked /= part;
    DiskStat link;
    if (files.LinkStat(walked, link) != 0) return FolderReach::Absent;
    if (link.type == DiskStat::Type::Link && files.Stat(walked, st) != 0) {
      fs::path target;
      files.ReadLink(walked, target);
      why = EscapeName(walked.string()) + " is a link to nothing (" + EscapeName(target.string()) +
            ")";
      return FolderReach::Unreachable;
    }
  }
  return FolderReach::Absent;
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

bool IsBackupStamp(std::string_view text) {
  return text.size() == kStampLength && IsDigits(text.substr(0, 8)) && text[8] == '-' &&
         IsDigits(text.substr(9, 6)) && text[15] == '-' && IsDigits(text.substr(16, 3));
}

std::string EscapeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c == 127) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

BackupFolderError::BackupFolderError(const fs::path& folder, const std::string& why)
    : std::runtime_error(EscapeName(folder.string()) + ": " + why) {}

BackupFolderChoice BackupFolderFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is not to be used.
  if (state && state[0] == '/') return {fs::path(state) / "k1804" / "backups", {}};
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0')
    return {fs::path(home) / ".local" / "state" / "k1804" / "backups", {}};
  return {{}, "neither XDG_STATE_HOME nor HOME is set"};
}

BackupStore::BackupStore(fs::path folder, Clock clock, std::shared_ptr<FileSystem> files)
    : on_(true), folder_(std::move(folder)), clock_(std::move(clock)), files_(std::move(files)) {
  if (!clock_) clock_ = [] { return std::time(nullptr); };
  if (!files_) files_ = std::make_shared<FileSystem>();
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

bool BackupStore::FolderUnchanged(const DiskStat& now) const {
  return knownFolder_ && now.inode == known_.inode && now.modified == known_.modified &&
         now.modifiedNanoseconds == known_.modifiedNanoseconds;
}

void BackupStore::RememberFolder() {
  known_ = DiskStat{};
  knownFolder_ = files_->Stat(folder_, known_) == 0;
}

BackupStore::Outcome BackupStore::WriteIfChanged(std::string_view k04, std::string_view nameUtf8,
                                                 std::string& error) {
  const auto fail = [&](int e) {
    error = EscapeName(folder_.string()) + ": " + Reason(e);
    knownFolder_ = false;
    return Outcome::Failed;
  };
  if (const int e = MakeFolders(*files_, folder_)) return fail(e);
  DiskStat now;
  if (const int e = files_->Stat(folder_, now)) return fail(e);
  // Nothing came or went since this session last looked: the newest is the
  // one it knows, and reading the folder again can be spared.
  if (FolderUnchanged(now) && !newestStamp_.empty() && newestBytes_ == k04)
    return Outcome::Unchanged;
  FolderScan scan;
  if (const int e = ScanFolder(*files_, folder_, scan)) return fail(e);
  if (!scan.backups.empty()) {
    const std::string& stamp = scan.backups.back().stamp;
    std::string newest;
    if (stamp == newestStamp_) {
      newest = newestBytes_;
    } else if (ReadRegularFile(*files_, folder_ / (stamp + std::string(kBackupExtension)),
                               newest) != 0) {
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
  StoredBackup written;
  if (!WriteNew(k04, nameUtf8, scan, written, error)) {
    knownFolder_ = false;
    return Outcome::Failed;
  }
  RemoveBeyondKept(scan, written);
  RememberFolder();
  return Outcome::Written;
}

std::string BackupStore::NextStamp(const FolderScan& scan) const {
  const std::string second = SecondOf(clock_());
  int next = 0;
  for (const StoredBackup& backup : scan.backups)
    if (backup.stamp.compare(0, second.size(), second) == 0)
      next = std::max(next, CountOf(backup.stamp) + 1);
  for (const std::string& stamp : scan.names)
    if (stamp.compare(0, second.size(), second) == 0) next = std::max(next, CountOf(stamp) + 1);
  return StampText(second, next);
}

// A clock set back (a shared machine, a reset, a time server's step) gives
// stamps older than the newest backup's. The order stays right, as the
// sequence keeps it; the user is told once, since the times shown go back.
void BackupStore::NoteClockBehind(const FolderScan& scan, const std::string& stamp) {
  if (!clockNote_.empty() || scan.backups.empty()) return;
  const std::string& newest = scan.backups.back().stamp;
  if (stamp.compare(0, 15, newest, 0, 15) >= 0) return;
  clockNote_ = "k1804: the clock (" + LocalTimeOf(stamp) + ") is behind the newest backup (" +
               LocalTimeOf(newest) +
               "); k1804 backups lists the backups in the order they were written";
}

bool BackupStore::WriteNew(std::string_view k04, std::string_view nameUtf8, const FolderScan& scan,
                           StoredBackup& written, std::string& error) {
  uint64_t sequence = 1;
  for (const StoredBackup& backup : scan.backups)
    sequence = std::max(sequence, backup.sequence + 1);
  std::string stamp = NextStamp(scan);
  NoteClockBehind(scan, stamp);
  // Private to the user; not flushed to disk, to keep Enter quick (a crash of
  // the whole system may leave an empty one, which is never listed).
  const SafeWriteOptions options{.intoSpecialFile = false,
                                 .replaceExisting = false,
                                 .newFileMode = 0600,
                                 .flushToDisk = false};
  const std::string nameText = NameFileText(nameUtf8, sequence);
  int e = 0;
  // The name goes first, so that a listed backup always has its name; taking
  // a stamp by a write that never replaces keeps two sessions apart.
  for (int attempt = 0; attempt <= kMaxCountInSecond; ++attempt) {
    if (CountOf(stamp) > kMaxCountInSecond) {
      e = EEXIST;
      break;
    }
    const fs::path nameFile = folder_ / (stamp + std::string(kNameExtension));
    const fs::path k04File = folder_ / (stamp + std::string(kBackupExtension));
    e = WriteFileSafely(*files_, nameFile, nameText, options).code;
    if (!e) {
      e = WriteFileSafely(*files_, k04File, k04, options).code;
      if (!e) {
        newestStamp_ = stamp;
        newestBytes_ = std::string(k04);
        written = {stamp, sequence};
        return true;
      }
      files_->Unlink(nameFile);  // placed again with the next stamp
    }
    if (e != EEXIST) break;
    stamp = StampText(stamp.substr(0, 15), CountOf(stamp) + 1);
  }
  error = EscapeName(folder_.string()) + ": " +
          (e == EEXIST ? "too many backups in one second" : Reason(e));
  return false;
}

void BackupStore::RemoveBeyondKept(FolderScan& scan, const StoredBackup& written) {
  // The one just written comes last: no other has a greater sequence, and
  // it is never among those removed.
  std::vector<StoredBackup>& backups = scan.backups;
  backups.erase(std::remove_if(backups.begin(), backups.end(),
                               [&](const StoredBackup& b) { return b.stamp == written.stamp; }),
                backups.end());
  backups.push_back(written);
  std::stable_sort(backups.begin(), backups.end() - 1, WrittenBefore);
  const size_t beyond = backups.size() > kBackupsKept ? backups.size() - kBackupsKept : 0;
  for (size_t i = 0; i < beyond; ++i) {
    files_->Unlink(folder_ / (backups[i].stamp + std::string(kBackupExtension)));
    files_->Unlink(folder_ / (backups[i].stamp + std::string(kNameExtension)));
  }
  // Names whose backup is gone (left long enough that no session is placing
  // its backup beside it) and temporary files of sessions that were killed
  // while writing.
  std::vector<std::string> kept;
  for (size_t i = beyond; i < backups.size(); ++i) kept.push_back(backups[i].stamp);
  std::sort(kept.begin(), kept.end());
  const std::time_t staleBefore =
      std::time(nullptr) -
      std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporary).count();
  const auto removeIfStale = [&](const fs::path& file) {
    DiskStat st;
    if (files_->LinkStat(file, st) == 0 && st.type == DiskStat::Type::Regular &&
        st.modified < staleBefore)
      files_->Unlink(file);
  };
  for (const std::string& name : scan.names)
    if (!std::binary_search(kept.begin(), kept.end(), name))
      removeIfStale(folder_ / (name + std::string(kNameExtension)));
  for (const std::string& temporary : scan.temporaries) removeIfStale(folder_ / temporary);
}

std::vector<BackupInfo> BackupStore::List() const {
  std::vector<BackupInfo> list;
  if (!on_ || folder_.empty()) return list;
  std::string why;
  switch (ReachFolder(*files_, folder_, why)) {
    case FolderReach::Absent: return list;  // no backup was ever written
    case FolderReach::Unreachable: throw BackupFolderError(folder_, why);
    case FolderReach::There: break;
  }
  FolderScan scan;
  if (const int e = ScanFolder(*files_, folder_, scan)) throw BackupFolderError(folder_, Reason(e));
  std::vector<StoredBackup> stored = std::move(scan.backups);
  std::reverse(stored.begin(), stored.end());
  for (const StoredBackup& backup : stored) {
    BackupInfo info;
    info.stamp = backup.stamp;
    info.file = folder_ / (backup.stamp + std::string(kBackupExtension));
    info.localTime = LocalTimeOf(backup.stamp);
    std::string bytes;
    // Removed by another session since the folder was read; or empty, as a
    // crash of the whole system can leave a file whose data never reached
    // the disk (backups are not synced, to keep Enter quick; no backup is
    // ever empty).
    if (ReadRegularFile(*files_, info.file, bytes) != 0 || bytes.empty()) continue;
    info.rows = RowsIn(bytes);
    std::string text;
    if (ReadRegularFile(*files_, folder_ / (backup.stamp + std::string(kNameExtension)), text) == 0)
      info.name = Printable(ParseNameFile(text).name);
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

Result WriteBackupTo(const BackupInfo& backup, const fs::path& out, bool overwrite) {
  FileSystem files;
  return WriteBackupTo(files, backup, out, overwrite);
}

Result WriteBackupTo(FileSystem& files, const BackupInfo& backup, const fs::path& out,
                     bool overwrite) {
  std::string bytes;
  if (const int e = ReadRegularFile(files, backup.file, bytes))
    return Result::Failure(e, EscapeName(backup.file.string()) + ": " + Reason(e));
  // OUT is the user's own: with --force, a device or a pipe there is written into.
  const int e = WriteFileSafely(files, out, bytes,
                                {.intoSpecialFile = overwrite, .replaceExisting = overwrite})
                    .code;
  if (e == EEXIST)
    return Result::Failure(e, EscapeName(out.string()) + " exists (--force replaces it)");
  if (e) return Result::Failure(e, EscapeName(out.string()) + ": " + Reason(e));
  return Result::Success();
}

std::string BackupListingLine(int number, const BackupInfo& backup) {
  return std::to_string(number) + "  " + backup.localTime + "  " + std::to_string(backup.rows) +
         "  " + backup.name;
}

}  // namespace k1804
