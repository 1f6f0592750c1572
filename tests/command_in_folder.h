#pragma once
// Tests that run the k1804 program as a user's shell would: each test in a
// folder of its own, the command's exit code, standard output and standard
// error kept apart, the backups in the test's folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace k1804 {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Single quotes for the shell, whatever the bytes.
inline std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Command {
  int code;
  std::string out, err;
};

class CommandInFolder : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir = std::filesystem::temp_directory_path() /
          ("k1804_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes bytes to path (its folders made); the path as text.
  std::string Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Runs `k1804 ARGS` in the test's folder through the shell, stdout and
  // stderr to files; prefix goes before the command (e.g. "trap '' PIPE;"),
  // redirect after it.
  Command Shell(const std::string& args, const std::string& redirect = "",
                const std::string& prefix = "") {
    const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
    // Backups (of script's F10) go to the test's own folder.
    const std::string command = prefix + " XDG_STATE_HOME=" + Quoted((dir / "state").string()) +
                                " " + std::string(K1804_BINARY) + " " + args + " 2>" +
                                Quoted(err.string()) +
                                (redirect.empty() ? " >" + Quoted(out.string()) : redirect);
    const int status = std::system(("cd " + Quoted(dir.string()) + " && " + command).c_str());
    Command c{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return c;
  }
};

}  // namespace k1804
