#pragma once
// Small helpers that tests of every kind use: a shell command's output, a
// working directory for one scope, a microinstruction from its 32 cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "machine/microinstruction.h"

namespace k1804 {

// Runs a shell command; returns its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The working directory is dir until the end of the scope.
class InWorkingDirectory {
 public:
  explicit InWorkingDirectory(const std::filesystem::path& dir)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InWorkingDirectory() { std::filesystem::current_path(saved_); }
  InWorkingDirectory(const InWorkingDirectory&) = delete;
  InWorkingDirectory& operator=(const InWorkingDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

// The cells written as 0s and 1s, blanks between groups as a listing has them.
inline MicroWord WordFromBits(std::string_view bits) {
  MicroWord word{};
  int cell = 0;
  for (char c : bits)
    if ((c == '0' || c == '1') && cell < kCellsPerWord) word[cell++] = static_cast<int8_t>(c - '0');
  EXPECT_EQ(cell, kCellsPerWord) << bits;
  return word;
}

}  // namespace k1804
