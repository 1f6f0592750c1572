// k1804 backups, k1804 restore: the automatic backups of the memory.
#include <iostream>
#include <memory>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"
#include <CLI/CLI.hpp>
#include "cli/command_table.h"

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
  } catch (const BackupFolderError& e) {
    std::cerr << "k1804 " << command << ": " << e.what() << "\n";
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
  // Nine digits at most keep std::stol in range even where long has 32 bits (999999999 is below
  // 2147483647). Leading zeros pass, so "007" is 7.
  if (text.empty() || text.size() > 9) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  return std::stol(text);
}

// The stamp of "YYYYMMDD-HHMMSS-NNN" or of its file name; empty otherwise.
std::string BackupStampArgument(const std::string& text) {
  const std::string stamp = text.size() > 4 && text.substr(text.size() - 4) == ".k04"
                                ? text.substr(0, text.size() - 4)
                                : text;
  return IsBackupStamp(stamp) ? stamp : std::string();
}

// The backup the argument names, as an index into list; -1 after the reason.
long FindBackup(const std::vector<BackupInfo>& list, long number, const std::string& stamp) {
  if (!stamp.empty()) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].stamp == stamp) return static_cast<long>(i);
    std::cerr << "k1804 restore: there is no backup " << stamp << "\n";
    return -1;
  }
  if (number <= static_cast<long>(list.size())) return number - 1;
  std::cerr << "k1804 restore: there is no backup " << number << " (";
  if (list.empty())
    std::cerr << "there are no backups";
  else
    std::cerr << "k1804 backups lists 1 to " << list.size();
  std::cerr << ")\n";
  return -1;
}

}  // namespace

int RunRestoreCommand(const RestoreOptions& options) {
  const long number = BackupNumber(options.number);
  const std::string stamp = BackupStampArgument(options.number);
  if (number < 1 && stamp.empty()) {
    std::cerr << "k1804 restore: N must be a backup's number as k1804 backups shows it (1, 2, "
                 "...) or its stamp (YYYYMMDD-HHMMSS-NNN), not \""
              << EscapeFileName(options.number) << "\"\n";
    return exit_code::kError;
  }
  std::vector<BackupInfo> list;
  if (!ListBackups("restore", list)) return exit_code::kFailed;
  const long index = FindBackup(list, number, stamp);
  if (index < 0) return exit_code::kFailed;
  const BackupInfo& backup = list[static_cast<size_t>(index)];
  if (const Result written = WriteBackupTo(backup, options.out, options.force); !written.ok()) {
    std::cerr << "k1804 restore: " << written.message << "\n";
    return exit_code::kFailed;
  }
  // Which one was written: the numbers move on as backups are written, the
  // stamp names it for good.
  const std::string wrote = "k1804 restore: wrote " +
                            BackupListingLine(static_cast<int>(index) + 1, backup) + "  (" +
                            backup.stamp + ") to " + EscapeFileName(options.out) + "\n";
  // Written into standard output, the backup is the data there: the note goes aside.
  if (options.out == "-") {
    std::cerr << wrote;
    return exit_code::kOk;
  }
  return WriteStandardOutput("restore", wrote) ? exit_code::kOk : exit_code::kError;
}

void ReportBackupFailure(const BackupStore& backups) {
  const std::string note = backups.FailureNote();
  if (!note.empty()) std::cerr << note << "\n";
  if (!backups.ClockNote().empty()) std::cerr << backups.ClockNote() << "\n";
}

namespace {

CommandEntry::RunFunction AddBackupsOptions(CLI::App&) { return RunBackupsCommand; }

CommandEntry::RunFunction AddRestoreOptions(CLI::App& cmd) {
  auto options = std::make_shared<RestoreOptions>();
  cmd.add_option("N", options->number,
                 "The backup's number in k1804 backups (1 = newest), or its stamp "
                 "YYYYMMDD-HHMMSS-NNN")
      ->required();
  cmd.add_option("OUT", options->out, "The k04 file to write")->required();
  cmd.add_flag("--force", options->force, "Replace OUT if it exists");
  return [options] { return RunRestoreCommand(*options); };
}

}  // namespace

const CommandEntry kBackupsCommand{
    "backups", "List the automatic backups of the memory, newest first", AddBackupsOptions};
const CommandEntry kRestoreCommand{
    "restore", "Write backup N (as numbered by k1804 backups, or its stamp) to a k04 file",
    AddRestoreOptions};

}  // namespace k1804
