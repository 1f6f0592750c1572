#pragma once
// The batch commands of the k1804 command line, each registered on the app.
#include <CLI/CLI.hpp>

#include "backups/backup_store.h"

namespace k1804 {

// Each subcommand's callback runs it and sets exitCode.
void RegisterRunCommand(CLI::App& app, int& exitCode);      // k1804 run
void RegisterCheckCommand(CLI::App& app, int& exitCode);    // k1804 check
void RegisterListingCommands(CLI::App& app, int& exitCode); // k1804 dis, k1804 asm
void RegisterScriptCommand(CLI::App& app, int& exitCode);   // k1804 script
void RegisterBackupCommands(CLI::App& app, int& exitCode);  // k1804 backups, k1804 restore

// After an interactive session: the one note on backups that could not be
// written, on stderr.
void ReportBackupFailure(const BackupStore& backups);

}  // namespace k1804
