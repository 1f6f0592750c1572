#pragma once
// Checks of option values that several commands share, for CLI11.
#include <CLI/CLI.hpp>

namespace k1804 {

// A whole number, so that a start that is no number says so rather than that
// it is out of range.
CLI::Validator WholeNumber();

// A count such as --max-cycles: decimal digits only, at least 1, at most 2^64 - 1.
CLI::Validator CountAtLeastOne();

}  // namespace k1804
