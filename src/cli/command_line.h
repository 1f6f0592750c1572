#pragma once
// The command line: the options of the interactive program and every batch
// command (the table of cli/command_table.h), read with CLI11.
#include <string>

namespace k1804 {

struct InteractiveOptions {
  std::string ui;         // --ui: "", "terminal" or "window"
  std::string picture;    // --picture, "" when not given
  std::string startFile;  // k1804 FILE.k04
};

// Reads the command line and runs the batch command it names. Returns that
// command's exit code, 0 after --help or --version, kUsageError after a usage
// error (the message on stderr); -1 when no command was named and the
// interactive program is to start with the options.
int RunCommandLine(int argc, char** argv, InteractiveOptions& options);

}  // namespace k1804
