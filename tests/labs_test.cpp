// The lab exercises are right by construction: each reference solution passes
// its expectations, each starting file does not, and a typical wrong solution
// fails naming the register that differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "test_support.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
// Lab folders, solutions and fixtures are found from this root, which the build passes in as a
// macro, so the lookups do not lean on the folder the test is started from if the macro holds an
// absolute path.
const fs::path kSource = K1804_SOURCE_DIR;
// Sets both the parameter range and the folder loop at the end; a lab9 would go untested until
// this is raised.
constexpr int kLabCount = 8;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class Lab : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The process id and the lab name keep runs that go on at the same time out of each other's
    // folder.
    dir_ = fs::temp_directory_path() / ("k1804-labs-" + std::to_string(getpid()) + "-" + Name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Name() const { return "lab" + std::to_string(GetParam()); }
  fs::path Folder() const { return kSource / "labs" / Name(); }

  // The listing assembled into the scratch folder.
  fs::path Assemble(const fs::path& listing) const {
    const fs::path k04 = dir_ / (listing.stem().string() + ".k04");
    // 2>&1 puts the error messages into the captured text, so an empty string means the assembler
    // had nothing to say.
    const std::string errors = CommandOutput(std::string("'" K1804_BINARY "' asm ") +
                                             Quoted(listing) + " -o " + Quoted(k04) + " 2>&1");
    EXPECT_EQ(errors, "") << listing;
    return k04;
  }

  // The one jsonl result of `k1804 check` for the file against the lab's expectations.
  nlohmann::json Check(const fs::path& k04) const {
    const std::string out = CommandOutput(std::string("'" K1804_BINARY "' check ") + Quoted(k04) +
                                          " --expect-file " + Quoted(Folder() / (Name() + ".exp")) +
                                          " --format jsonl");
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_FALSE(std::getline(lines, line)) << "more than one result for one file: " << out;
    // With exceptions turned off by the last argument, text that is not JSON gives a discarded
    // value instead of a throw.
    return nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
  }

  fs::path dir_;
};

TEST_P(Lab, HasEveryPieceOfItsLayout) {
  for (const char* piece : {"task.ru.md", "task.en.md", "start.k04"})
    EXPECT_TRUE(fs::is_regular_file(Folder() / piece)) << Name() << "/" << piece;
  EXPECT_TRUE(fs::is_regular_file(Folder() / (Name() + ".exp")));
  EXPECT_TRUE(fs::is_regular_file(kSource / "labs" / "solutions" / (Name() + ".txt")));
  // Both statements give the same fields and values (the code spans).
  const auto spans = [](const std::string& text) {
    // A multiset, because the two languages may order the spans differently but must repeat each
    // one equally often.
    std::multiset<std::string> found;
    for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
      const size_t close = text.find('`', open + 1);
      if (close == std::string::npos) break;
      found.insert(text.substr(open + 1, close - open - 1));
      // Moving to the closing backtick makes the search go on after it: "`a` b `c`" gives a and c,
      // not the " b " between them.
      open = close;
    }
    return found;
  };
  EXPECT_EQ(spans(ReadText(Folder() / "task.ru.md")), spans(ReadText(Folder() / "task.en.md")));
}

TEST_P(Lab, ReferenceSolutionPasses) {
  const nlohmann::json result = Check(Assemble(kSource / "labs" / "solutions" / (Name() + ".txt")));
  EXPECT_EQ(result.value("verdict", ""), "pass") << result.dump();
}

TEST_P(Lab, StartingFileDoesNotPass) {
  const nlohmann::json result = Check(Folder() / "start.k04");
  // A discarded parse result is not an object, and value() would throw on it.
  ASSERT_TRUE(result.is_object());
  EXPECT_NE(result.value("verdict", ""), "pass") << result.dump();
}

// The fixture's "; differs: R1 Q" line names the keys a check must report.
TEST_P(Lab, TypicalWrongSolutionFailsNamingWhatDiffers) {
  const fs::path listing = kSource / "tests" / "fixtures" / "labs" / (Name() + "_wrong.txt");
  const std::string text = ReadText(listing);
  const size_t at = text.find("; differs:");
  ASSERT_NE(at, std::string::npos) << listing;
  std::set<std::string> expected;
  // The 10 skips "; differs:" itself, and the length stops before the line's end; on a last line
  // without a newline substr cuts the huge length down to what is there.
  std::istringstream words(text.substr(at + 10, text.find('\n', at) - at - 10));
  for (std::string word; words >> word;) expected.insert(word);
  ASSERT_FALSE(expected.empty());

  const nlohmann::json result = Check(Assemble(listing));
  ASSERT_EQ(result.value("verdict", ""), "fail") << result.dump();
  std::set<std::string> named;
  for (const auto& failure : result.at("failed"))
    named.insert(failure.at("name").get<std::string>());
  // Sets must be equal, so a register named in excess fails as surely as a missing one.
  EXPECT_EQ(named, expected) << result.dump();
}

// Range leaves out its upper end, so 1 to kLabCount + 1 runs lab1 to lab8.
INSTANTIATE_TEST_SUITE_P(Labs, Lab, ::testing::Range(1, kLabCount + 1),
                         [](const auto& test) { return "lab" + std::to_string(test.param); });

TEST(Labs, SolutionsStayOutOfTheStudentsFolders) {
  for (int n = 1; n <= kLabCount; ++n)
    for (const auto& entry : fs::directory_iterator(kSource / "labs" / ("lab" + std::to_string(n))))
      EXPECT_EQ(entry.path().string().find("solution"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace k1804
