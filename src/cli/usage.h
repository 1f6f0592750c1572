#pragma once
// Conventions every command keeps: --version, and usage errors that exit 2
// (cli/command_line.cpp also names the nearest command for a mistyped one).
#include <stdexcept>
#include <string>

#include "cli/exit_codes.h"

namespace k1804 {

constexpr int kUsageError = exit_code::kError;

// Thrown by a command for a usage error found after the command line was
// read (a bad expectation): the message, and exit 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "k1804 1.41.0", from the project's version in CMake.
std::string VersionLine();

}  // namespace k1804
