#pragma once
// The batch commands as a table: each command's file defines its entry (its
// name, the line of the help that says what it does, and the function that
// declares its options), and the table in cli/command_line.cpp lists the
// entries in the order the help shows them. Adding a command: a file with its
// entry, and one line in the table.
#include <functional>

namespace CLI {
class App;
}

namespace k1804 {

struct CommandEntry {
  // Runs the command once its options are read; returns its exit code. A
  // usage error found only then is thrown as CLI::ValidationError (exit 2).
  using RunFunction = std::function<int()>;

  const char* name;
  const char* description;
  // Declares the command's arguments and options on its subcommand, into a
  // set of options of its own, and gives back the command's run over them.
  RunFunction (*addOptions)(CLI::App& command);
};

extern const CommandEntry kRunCommand;
extern const CommandEntry kCheckCommand;
extern const CommandEntry kDisCommand;
extern const CommandEntry kAsmCommand;
extern const CommandEntry kScriptCommand;
extern const CommandEntry kBackupsCommand;
extern const CommandEntry kRestoreCommand;
extern const CommandEntry kLabsCommand;

}  // namespace k1804
