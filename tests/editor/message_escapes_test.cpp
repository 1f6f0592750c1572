// Names and tokens that come from the user's files reach the terminal only
// escaped, in the messages of every command: a file name or a listing token
// holding an escape sequence must not steer the terminal it is shown on.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files_test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs k1804 with these arguments in dir (no shell: the names go as they
// are); its stderr.
std::string StderrOf(const fs::path& dir, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), K1804_BINARY);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path err = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string cwd = fs::current_path();
  fs::current_path(dir);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(cwd);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  const std::string message = ReadBytes(err);
  fs::remove(err);
  return message;
}

TEST(MessageEscapes, DisAndAsmEscapeNamesAndTokens) {
  ScratchDir dir;
  const std::string evil = "a\x1b]2;owned\x07\x1b[2J";
  const std::string escaped = "a\\x1b]2;owned\\x07\\x1b[2J";
  WriteBytes(dir / (evil + ".txt"), "CA=CONT D=5\nCA=" + evil + "\n");
  WriteBytes(dir / "plain.txt", "CA=CONT D=5\nCA=CONT D=6\n");
  WriteBytes(dir / "small.k04", "1\r\n");
  WriteBytes(dir / (evil + ".k04"), "1\r\nx\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"dis of a missing file", {"dis", evil + "-missing.k04"}},
      {"dis of a file that is no k04", {"dis", evil + ".k04"}},
      {"dis onto a folder that is not there", {"dis", "small.k04", "-o", evil + "/x.txt"}},
      {"asm of a missing file", {"asm", evil + "-missing.txt"}},
      {"asm of a bad token", {"asm", evil + ".txt", "-o", "out.k04"}},
      {"asm onto its own listing", {"asm", evil + ".txt", "-o", evil + ".txt"}},
      {"asm onto a folder that is not there", {"asm", "plain.txt", "-o", evil + "/x.k04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = StderrOf(dir.path(), c.arguments);
    EXPECT_THAT(message, HasSubstr(escaped)) << message;
    EXPECT_THAT(message, Not(HasSubstr("\x1b"))) << message;
    EXPECT_THAT(message, Not(HasSubstr("\x07"))) << message;
  }
}

}  // namespace
}  // namespace k1804
