#pragma once
// The batch commands of the k1804 command line, each run from its options
// (cli/command_line.cpp reads them from the command line); each returns the
// command's exit code. k1804 run: RunBatch in run_command.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backups/backup_store.h"

namespace k1804 {

// k1804 check. A bad expectation throws UsageError.
struct CheckOptions {
  std::vector<std::string> paths;
  std::vector<std::string> expect;
  std::vector<std::string> expectFiles;  // --expect-file, each one in turn
  std::string expectFrom;
  std::optional<uint64_t> seed;  // the random cases' seed, over the files' own
  int start = -1;                // -1: from the expectations file, else 0
  uint64_t maxCycles = 100000;
  std::string format = "text";
  unsigned jobs = 0;  // 0: every core
};
int RunCheck(const CheckOptions& options);

// k1804 dis and k1804 asm.
struct ListingOptions {
  std::string input;
  std::string output;  // empty: the default of the command
};
int RunDis(const ListingOptions& options);
int RunAsm(const ListingOptions& options);

// k1804 script.
struct ScriptOptions {
  std::string keys;
  std::string keysFile;
  std::string screenPath;
  std::string pngPath;
  bool backups = false;  // write the automatic backups as a session does
};
int RunScriptCommand(const ScriptOptions& options);

// k1804 backups and k1804 restore.
struct RestoreOptions {
  std::string number;
  std::string out;
  bool force = false;
};
int RunBackupsCommand();
int RunRestoreCommand(const RestoreOptions& options);

// k1804 labs: the student part of every lab into folder (existing files kept
// unless force).
struct LabsOptions {
  std::string folder;
  bool force = false;
};
int RunLabsCommand(const LabsOptions& options);

// After an interactive session: the one note on backups that could not be
// written, on stderr.
void ReportBackupFailure(const BackupStore& backups);

}  // namespace k1804
