#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"
#include "cli/whole_files.h"
#include "hosts/script/script_host.h"
#include <CLI/CLI.hpp>
#include "cli/command_table.h"

namespace k1804 {
namespace {

// "-" is a file of that name here, as it has always been.
std::string AsFileName(const std::string& path) { return path == "-" ? "./-" : path; }

// The keys are read as they are typed, so that a script of any length costs
// no memory; a text or a file that can be read twice is first checked whole,
// so that a bad token anywhere stops the command before anything runs.
}  // namespace

int RunScriptCommand(const ScriptOptions& options) {
  std::ifstream file;
  std::unique_ptr<KeyTokenReader> reader;
  try {
    if (options.keysFile.empty()) {
      KeyTokenReader whole(options.keys);
      CheckKeyTokens(whole);
      reader = std::make_unique<KeyTokenReader>(options.keys);
    } else {
      std::error_code ec;
      if (std::filesystem::is_directory(options.keysFile, ec)) {
        std::cerr << "k1804 script: cannot read " << options.keysFile << ": "
                  << std::strerror(EISDIR) << "\n";
        return exit_code::kError;
      }
      errno = 0;
      file.open(options.keysFile, std::ios::binary);
      if (!file) {
        std::cerr << "k1804 script: cannot open " << options.keysFile << ": "
                  << std::strerror(errno ? errno : EIO) << "\n";
        return exit_code::kError;
      }
      if (std::filesystem::is_regular_file(options.keysFile, ec)) {
        KeyTokenReader whole(file);
        CheckKeyTokens(whole);
        file.clear();
        file.seekg(0);
      }
      reader = std::make_unique<KeyTokenReader>(file);
    }
  } catch (const std::invalid_argument& e) {
    std::cerr << "k1804 script: " << e.what() << "\n";
    return exit_code::kError;
  }
  ScriptSession session;
  try {
    // A script writes backups only when asked: scripted sessions would
    // otherwise rotate the user's own backups out.
    session = RunScript(std::move(reader),
                        options.backups ? BackupStore::FromEnvironment() : BackupStore());
  } catch (const std::invalid_argument& e) {  // met on the way in a stream read once
    std::cerr << "k1804 script: " << e.what() << "\n";
    return exit_code::kError;
  }
  ReportBackupFailure(session.program->backups);
  if (options.screenPath.empty() && options.pngPath.empty() &&
      !WriteStandardOutput("script", session.Dump()))
    return exit_code::kError;
  if (!options.screenPath.empty()) {
    const Result written = WriteWholeOutput(AsFileName(options.screenPath), session.Dump());
    if (!written.ok()) {
      std::cerr << "k1804 script: " << written.message << "\n";
      return exit_code::kError;
    }
  }
  std::string error;
  if (!options.pngPath.empty()) {
    if (!WriteScriptPng(*session.program, *session.host, options.pngPath, error)) {
      std::cerr << "k1804 script: " << error << "\n";
      return exit_code::kError;
    }
  }
  return session.endedByItself ? session.exitCode : exit_code::kOk;
}

namespace {

CommandEntry::RunFunction AddScriptOptions(CLI::App& cmd) {
  auto options = std::make_shared<ScriptOptions>();
  auto* keys = cmd.add_option("--keys", options->keys, "Key tokens, e.g. \"F5 F6 F6 Esc\"");
  auto* file = cmd.add_option("--keys-file", options->keysFile, "Read the key tokens from a file");
  keys->excludes(file);
  cmd.add_option(
      "--screen", options->screenPath,
      "Write the screen dump (UTF-8 text) here (default without --png: standard output)");
  cmd.add_option("--png", options->pngPath, "Write the screen as a PNG image here");
  cmd.add_flag("--backups", options->backups,
               "Write the automatic backups of the memory, as an interactive session does");
  return [options] { return RunScriptCommand(*options); };
}

}  // namespace

const CommandEntry kScriptCommand{
    "script", "Run the whole program on a list of keys and dump the final screen",
    AddScriptOptions};

}  // namespace k1804
