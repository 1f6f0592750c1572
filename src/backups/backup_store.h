#pragma once
// Automatic backups of the memory: one k04 file per backup in a folder of
// the user's state directory, named by the time it was written
// (YYYYMMDD-HHMMSS-NNN.k04, UTC, NNN counting within the second), the newest
// 200 kept. Beside each one, YYYYMMDD-HHMMSS-NNN.name holds the name of the
// file the program showed (UTF-8, its first line) and the backup's sequence
// number ("sequence N", its second line), so that the backup itself stays
// byte for byte what a save of that memory writes. The sequence, one more
// than the greatest in the folder, orders the backups: a clock set back
// never makes a new backup look old. Backups of a folder written before
// sequences were kept count as sequence 0, ordered by their stamps.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "file_services/file_system.h"
#include "file_services/result.h"

namespace k1804 {

struct FolderScan;
struct StoredBackup;

constexpr int kBackupsKept = 200;

// $XDG_STATE_HOME/k1804/backups (an absolute XDG_STATE_HOME only), else
// $HOME/.local/state/k1804/backups; empty with the reason when neither is set.
struct BackupFolderChoice {
  std::filesystem::path folder;
  std::string whyNot;
};
BackupFolderChoice BackupFolderFromEnvironment();

struct BackupInfo {
  std::string stamp;           // "20261223-224950-000"
  std::filesystem::path file;  // the k04 file
  std::string localTime;       // "2026-12-23 22:49:50", the local time it was written
  int rows = 0;                // the rows in use, 0 to 16
  std::string name;            // UTF-8, what the program showed; "?" when unknown
};

class BackupStore {
 public:
  using Clock = std::function<std::time_t()>;

  // Off: every write does nothing (tests of the interactive program).
  BackupStore() = default;
  // Backups go to folder, created (private to the user) at the first write,
  // through files (the real file system when null; tests put in failures).
  explicit BackupStore(std::filesystem::path folder, Clock clock = {},
                       std::shared_ptr<FileSystem> files = nullptr);
  // On, but every write fails with whyNot (no folder could be chosen).
  static BackupStore Unavailable(std::string whyNot);
  static BackupStore FromEnvironment();

  bool on() const { return on_; }
  const std::filesystem::path& folder() const { return folder_; }

  enum class Outcome { Written, Unchanged, Off, Failed };
  // Writes k04 as the newest backup unless it equals the newest already there,
  // then removes all but the newest kBackupsKept. A failure is remembered for
  // FailureNote and changes nothing else.
  Outcome Write(std::string_view k04, std::string_view nameUtf8);

  // Newest (last written) first; only complete backups (never one being
  // written), only regular files. Empty when the folder is not there (no
  // backup was ever written); throws BackupFolderError when it cannot be
  // reached or read (no permission, a loop of links, a link to nothing).
  std::vector<BackupInfo> List() const;

  // Empty, or one line (without the newline) telling why backups failed.
  std::string FailureNote() const;
  // Empty, or one line telling that the clock was behind the newest backup.
  const std::string& ClockNote() const { return clockNote_; }

 private:
  Outcome WriteIfChanged(std::string_view k04, std::string_view nameUtf8, std::string& error);
  bool WriteNew(std::string_view k04, std::string_view nameUtf8, const FolderScan& scan,
                StoredBackup& written, std::string& error);
  void RemoveBeyondKept(FolderScan& scan, const StoredBackup& written);
  std::string NextStamp(const FolderScan& scan) const;
  void NoteClockBehind(const FolderScan& scan, const std::string& stamp);
  bool FolderUnchanged(const DiskStat& now) const;
  void RememberFolder();

  bool on_ = false;
  std::filesystem::path folder_;
  std::string unavailable_;
  Clock clock_;
  std::shared_ptr<FileSystem> files_ = std::make_shared<FileSystem>();
  // The newest backup as this session last wrote or read it.
  std::string newestStamp_;
  std::string newestBytes_;
  // The folder as this session left it: while it is unchanged, so is the newest.
  bool knownFolder_ = false;
  DiskStat known_;
  int failures_ = 0;
  std::string firstFailure_;
  std::string clockNote_;
};

// The folder of backups cannot be reached or read; what() is "FOLDER: reason".
class BackupFolderError : public std::runtime_error {
 public:
  BackupFolderError(const std::filesystem::path& folder, const std::string& why);
};

// "YYYYMMDD-HHMMSS-NNN".
bool IsBackupStamp(std::string_view text);

// A name for a message: control characters as \xHH and the backslash doubled,
// so that no name steers the terminal.
std::string EscapeName(std::string_view name);

// Copies a backup's k04 file to out through the safe writer; an existing out
// is replaced only with overwrite. A failure's message names the file and
// the reason (nothing is left behind, and whatever was at out stays).
Result WriteBackupTo(const BackupInfo& backup, const std::filesystem::path& out, bool overwrite);
Result WriteBackupTo(FileSystem& files, const BackupInfo& backup, const std::filesystem::path& out,
                     bool overwrite);

// The listing line: "N  YYYY-MM-DD HH:MM:SS  ROWS  NAME".
std::string BackupListingLine(int number, const BackupInfo& backup);

}  // namespace k1804
