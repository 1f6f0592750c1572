#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "run/batch_run.h"

namespace k1804 {

void RegisterRunCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<BatchRunOptions>();
  CLI::App* cmd = app.add_subcommand(
      "run", "Run a k04 microprogram without screen or keys and report the machine as JSON Lines");
  cmd->add_option("file", options->file, "The microprogram file (.k04)")->required();
  // A start that is no number says so, rather than that it is out of range.
  const CLI::Validator wholeNumber(
      [](std::string& text) {
        const size_t from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const bool digits = text.size() > from &&
                            text.find_first_not_of("0123456789", from) == std::string::npos;
        return digits ? std::string() : "'" + text + "' is not a number";
      },
      "", "NUMBER");
  cmd->add_option("--start", options->start, "Start address, 0 to 15 (default 0)")
      ->check(wholeNumber)
      ->check(CLI::Range(0, 15));
  cmd->add_option("--max-cycles", options->maxCycles, "Stop after this many cycles (default 1000000)");
  cmd->add_flag("--trace", options->trace, "Print the machine after every cycle");
  cmd->callback([options, &exitCode] {
    exitCode = RunBatch(*options, std::cout, std::cerr);
  });
}

}  // namespace k1804
