#pragma once
// The batch commands of the k1804 command line, each registered on the app.
#include <CLI/CLI.hpp>

namespace k1804 {

// Each returns a flag that tells main() the subcommand ran, and sets exitCode.
void RegisterRunCommand(CLI::App& app, int& exitCode);      // k1804 run
void RegisterListingCommands(CLI::App& app, int& exitCode); // k1804 dis, k1804 asm

}  // namespace k1804
