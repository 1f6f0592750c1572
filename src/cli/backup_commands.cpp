// k1804 backups, k1804 restore: the automatic backups of the memory.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"

namespace k1804 {
namespace {

// The backups, newest first; false with a message when there is no folder or
// it cannot be read.
bool ListBackups(const char* command, std::vector<BackupInfo>& list) {
  const BackupFolderChoice choice = BackupFolderFromEnvironment();
  if (choice.folder.empty()) {
    std::cerr << "k1804 " << command << ": no backups: " << choice.whyNot << "\n";
    return false;
  }
  try {
    list = BackupStore(choice.folder).List();
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "k1804 " << command << ": " << choice.folder.string() << ": " << e.code().message()
              << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunBackupsCommand() {
  std::vector<BackupInfo> list;
  if (!ListBackups("backups", list)) return exit_code::kFailed;
  std::string lines;
  int number = 0;
  for (const BackupInfo& backup : list) lines += BackupListingLine(++number, backup) + "\n";
  return WriteStandardOutput("backups", lines) ? exit_code::kOk : exit_code::kError;
}

namespace {

// N: a whole number from 1; 0 when it is not one.
long BackupNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  return std::stol(text);
}

}  // namespace

int RunRestoreCommand(const RestoreOptions& options) {
  const long number = BackupNumber(options.number);
  if (number < 1) {
    std::cerr
        << "k1804 restore: N must be a backup's number as k1804 backups shows it (1, 2, ...), not \""
        << options.number << "\"\n";
    return exit_code::kError;
  }
  std::vector<BackupInfo> list;
  if (!ListBackups("restore", list)) return exit_code::kFailed;
  if (number > static_cast<long>(list.size())) {
    std::cerr << "k1804 restore: there is no backup " << number << " (";
    if (list.empty())
      std::cerr << "there are no backups";
    else
      std::cerr << "k1804 backups lists 1 to " << list.size();
    std::cerr << ")\n";
    return exit_code::kFailed;
  }
  std::string error;
  if (!WriteBackupTo(list[number - 1], options.out, options.force, error)) {
    std::cerr << "k1804 restore: " << error << "\n";
    return exit_code::kFailed;
  }
  return exit_code::kOk;
}

void ReportBackupFailure(const BackupStore& backups) {
  const std::string note = backups.FailureNote();
  if (!note.empty()) std::cerr << note << "\n";
}

}  // namespace k1804
