// k1804 labs DIR: the student part of every lab into a folder of the class's
// own, so that nobody works in the read-only installed copy, and nothing the
// teacher keeps (the references, the random cases) is handed out.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "cli/commands.h"
#include "cli/lab_files.h"
#include "cli/whole_files.h"
#include <CLI/CLI.hpp>
#include <memory>
#include "cli/command_table.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;

enum class Outcome { Written, Kept, Failed };

// One lab file into the folder; error says why when it fails.
Outcome PlaceLabFile(const fs::path& target, const LabFile& file, bool force, std::string& error) {
  std::error_code code;
  // A name taken by anything, a dangling link too, is the class's own.
  if (!force && fs::symlink_status(target, code).type() != fs::file_type::not_found && !code)
    return Outcome::Kept;
  fs::create_directories(target.parent_path(), code);
  if (code) {
    error = target.parent_path().string() + ": " + code.message();
    return Outcome::Failed;
  }
  if (fs::is_directory(target, code)) {
    error = target.string() + ": a folder, not a file";
    return Outcome::Failed;
  }
  if (const Result written = WriteWholeOutput(target.string(), std::string(file.text));
      !written.ok()) {
    error = written.message;
    return Outcome::Failed;
  }
  return Outcome::Written;
}

}  // namespace

int RunLabsCommand(const LabsOptions& options) {
  const fs::path folder(options.folder);
  std::error_code code;
  fs::create_directories(folder, code);
  if (code || !fs::is_directory(folder)) {
    std::cerr << "k1804 labs: " << options.folder << ": "
              << (code ? code.message() : std::string("not a folder")) << "\n";
    return 1;
  }
  int written = 0, kept = 0, failed = 0;
  for (const LabFile& file : LabFiles()) {
    const fs::path target = folder / fs::path(file.path);
    std::string error;
    switch (PlaceLabFile(target, file, options.force, error)) {
      case Outcome::Written:
        ++written;
        std::cout << target.string() << ": written\n";
        break;
      case Outcome::Kept:
        ++kept;
        std::cout << target.string() << ": kept (it exists; --force replaces it)\n";
        break;
      case Outcome::Failed:
        ++failed;
        std::cerr << "k1804 labs: " << error << "\n";
        break;
    }
  }
  std::cout << LabFiles().size() << " files in " << options.folder << ": " << written
            << " written, " << kept << " kept";
  if (failed) std::cout << ", " << failed << " not written";
  std::cout << "\n" << std::flush;
  if (!std::cout) {
    std::cerr << "k1804 labs: cannot write to standard output\n";
    return 2;
  }
  return failed ? 1 : 0;
}

namespace {

CommandEntry::RunFunction AddLabsOptions(CLI::App& cmd) {
  auto options = std::make_shared<LabsOptions>();
  cmd.add_option("DIR", options->folder, "The class's folder (created if it is not there)")
      ->required();
  cmd.add_flag("--force", options->force, "Replace the files that are already there");
  return [options] { return RunLabsCommand(*options); };
}

}  // namespace

const CommandEntry kLabsCommand{
    "labs", "Write the students' part of every lab (tasks, start files, public cases) into DIR",
    AddLabsOptions};

}  // namespace k1804
