// The seed corpus of every fuzz target, replayed through the same checks the
// fuzzers make, so that every build (also one without clang) runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../fuzz/k04_oracle.h"
#include "../fuzz/key_tokens_oracle.h"
#include "../fuzz/program_session.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;

// Returns the contents, not the paths, of the entries in one target's corpus directory. A missing
// directory makes the iterator throw, which fails the calling test.
std::vector<std::string> CorpusOf(const std::string& target) {
  std::vector<std::string> inputs;
  for (const auto& e :
       fs::directory_iterator(fs::path(K1804_SOURCE_DIR) / "fuzz" / "corpus" / target))
    inputs.push_back(fuzzing::ReadWholeFile(e.path()));
  // directory_iterator promises no order, so sorting by content replays the seeds in the same
  // order on every machine.
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The pointer is good only while the string lives and is unchanged; callers pass the size along
// because a seed may contain zero bytes.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(FuzzCorpus, K04ReaderHoldsOnEverySeed) {
  const auto inputs = CorpusOf("k04_reader_fuzz");
  // Without a minimum, an empty directory would let the loop pass having checked nothing.
  ASSERT_GE(inputs.size(), 10u);
  for (const std::string& input : inputs) fuzzing::CheckK04Input(Bytes(input), input.size());
}

TEST(FuzzCorpus, KeyTokenParserHoldsOnEverySeed) {
  const auto inputs = CorpusOf("key_tokens_fuzz");
  ASSERT_GE(inputs.size(), 10u);
  for (const std::string& input : inputs) fuzzing::CheckKeyTokens(input);
}

TEST(FuzzCorpus, WholeProgramHoldsOnEverySeed) {
  const auto inputs = CorpusOf("program_fuzz");
  ASSERT_GE(inputs.size(), 10u);
  fuzzing::Sandbox sandbox;
  int editorWaits = 0;
  for (const std::string& input : inputs)
    editorWaits += fuzzing::RunCheckedSession(sandbox, Bytes(input), input.size()).editorWaits;
  // The sum must exceed one wait per seed: ten sessions that each reached the editor loop just
  // once would give 10 and fail.
  EXPECT_GT(editorWaits, static_cast<int>(inputs.size()));  // the sessions got past the start
}

// The checks themselves catch what they are there for.
TEST(FuzzCorpus, ReferenceReadingAgreesOnKnownFiles) {
  struct Case {
    const char* bytes;
    std::vector<int64_t> numbers;
    bool invalid;
  };
  // Reading stops at the first bad token and keeps the numbers before it: 2147483648 is one past
  // the 32-bit maximum, and "1.5" yields neither its own 1 nor the one after it. Byte 0x1A ends
  // the text, so the x behind it does not count as invalid.
  const Case cases[] = {
      {"1 0\r\n+01\t-1 257", {1, 0, 1, -1, 257}, false},
      {"2147483647 -2147483648 2147483648", {2147483647, -2147483648LL}, true},
      {"1\x1a x", {1}, false},
      {"1 1.5 1", {1}, true},
      {"00000000000000000007 -", {7}, true},
  };
  for (const Case& c : cases) {
    const auto r = fuzzing::ReadReference(c.bytes);
    EXPECT_EQ(r.numbers, c.numbers) << c.bytes;
    EXPECT_EQ(r.invalid, c.invalid) << c.bytes;
  }
  // 257 is 256 + 1, leaving 1; 128 sets just the top of the eight bits, which as a signed value is
  // -128.
  EXPECT_EQ(fuzzing::LowEightBits(257), 1);
  EXPECT_EQ(fuzzing::LowEightBits(-1), -1);
  EXPECT_EQ(fuzzing::LowEightBits(128), -128);
}

TEST(FuzzCorpusDeathTest, TheChecksFailOnWhatTheyGuard) {
  // In this style each death statement runs in a freshly started copy of the test binary, so its
  // changes to p never reach the parent's p.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Program p;
  EXPECT_DEATH(
      {
        OpenWindow(p.console, 10, 10, 30, 15, "", 0x0E, 0x0F, 1,
                   p.windowSlots[window_slot::kDialog]);
        fuzzing::CheckInEditorLoop(p);
      },
      "every window closed again");
  EXPECT_DEATH(
      {
        p.files.FileMask = std::string(36, 'x');
        fuzzing::CheckInEditorLoop(p);
      },
      "FileMask at most 35");
  EXPECT_DEATH(
      {
        p.editor.CursorCell = 4;  // its offset is 7, not 40
        fuzzing::CheckAlways(p);
      },
      "in step with CursorCell");
  EXPECT_DEATH(
      {
        p.machine.StackPointer = 5;
        fuzzing::CheckAlways(p);
      },
      "StackPointer");
  EXPECT_DEATH(fuzzing::CheckEditorWait(p, true), "no graphics");
  fuzzing::CheckAlways(p);  // a fresh program passes
  fuzzing::CheckInEditorLoop(p);
}

TEST(FuzzCorpus, TheGuardKeepsTheProgramInItsDirectory) {
  fuzzing::Sandbox sandbox;
  fuzzing::GuardedFileSystem guard(sandbox.work());
  DiskStat st;
  EXPECT_EQ(guard.Stat((sandbox.work() / "PROG.K04").string(), st), 0);
  // The path starts with the work directory yet leads out of it, so comparing prefixes alone would
  // let it through.
  EXPECT_EQ(guard.Stat((sandbox.work() / ".." / "canary").string(), st), EACCES);
  EXPECT_EQ(guard.Stat("/etc/passwd", st), EACCES);
  std::vector<std::string> names;
  EXPECT_EQ(guard.ListDirectory(sandbox.root().string(), names), EACCES);
  int fd = -1;
  EXPECT_EQ(guard.Open((sandbox.work() / "SUB" / ".." / ".." / "x").string(), O_WRONLY | O_CREAT,
                       0666, fd),
            EACCES);
  // One refusal each for the canary, /etc/passwd, the listing of the root and the Open.
  EXPECT_EQ(guard.refused, 4);
  EXPECT_FALSE(guard.changed);
  EXPECT_TRUE(sandbox.OutsideUntouched());
  // Written without going through the guard, to show that OutsideUntouched does notice a new file.
  fuzzing::WriteWholeFile(sandbox.root() / "stray", "x");
  EXPECT_FALSE(sandbox.OutsideUntouched());
}

}  // namespace
}  // namespace k1804
