#pragma once
// Conventions every command keeps: --version, usage errors that exit 2, and
// the nearest command for a mistyped one.
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace k1804 {

constexpr int kUsageError = 2;

// A whole number, so that a start that is no number says so rather than that
// it is out of range.
CLI::Validator WholeNumber();

// A count such as --max-cycles: decimal digits only, at least 1, at most 2^64 - 1.
CLI::Validator CountAtLeastOne();

// "k1804 1.41.0", from the project's version in CMake.
std::string VersionLine();

// The subcommand of app whose name is nearest to word, or "" if none is near.
std::string NearestCommand(const CLI::App& app, std::string_view word);

// The line that follows CLI11's message for a word that is not a command:
// the nearest command, or the list of them.
std::string CommandHint(const CLI::App& app, std::string_view word);

// Parses, running the chosen command's callback. Returns -1 when the program
// should go on (no command was given), else the exit code: 0 after --help or
// --version, kUsageError after a usage error (CLI11's message on stderr).
int ParseCommandLine(CLI::App& app, int argc, char** argv);

}  // namespace k1804
