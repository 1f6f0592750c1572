// The example microprograms: each listing assembles to its committed k04 file,
// lists back to itself, and ends with the values its "; expect:" line names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "machine/k04_format.h"
#include "listing/listing.h"
#include "cli/run_command.h"

namespace k1804 {
namespace {

// Checks every example microprogram in the examples folder in both directions and by running it.
// ExampleNames collects the stems of the .txt listings, and each becomes one instance of the
// Example tests, which pair the listing with the .k04 file of the same name. The listing must
// assemble to exactly those bytes, the file must list back to the listing's code, and a batch run
// of the file must end with the values in the listing's expect line. Two plain tests look at the
// set as a whole: that it covers certain topics and that no example passes as a lab's solution.
const std::filesystem::path kExamples = std::filesystem::path(K1804_SOURCE_DIR) / "examples";

// Binary mode keeps line ends as they are, which the byte comparison with a k04 file needs. A file
// that can't be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  // The names are needed while the tests are being registered, where an exception for a missing
  // folder would belong to no test. An empty list makes the topics test fail instead.
  if (std::filesystem::is_directory(kExamples))
    for (const auto& entry : std::filesystem::directory_iterator(kExamples))
      if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  // The directory is read in no fixed order; sorting keeps the order of the tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A listing line without its comment and trailing blanks (the listings hold
// no ';' inside quotes).
std::string CodePart(std::string line) {
  // Without a ';' find gives npos and substr keeps the whole line.
  line = line.substr(0, line.find(';'));
  // For a line of nothing but blanks npos + 1 wraps to 0, so all of it is erased and the caller
  // can skip it as empty.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// "; expect: result=finished cycles=7 R0=9 Q=0" as key, value pairs.
std::map<std::string, std::string> Expectations(const std::string& listing) {
  // Several expect lines add up, and a key named twice keeps its last value. Words without '=' are
  // passed over.
  std::map<std::string, std::string> expect;
  for (const std::string& line : Lines(listing)) {
    const std::string prefix = "; expect:";
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream words(line.substr(prefix.size()));
    for (std::string word; words >> word;) {
      const size_t equals = word.find('=');
      if (equals != std::string::npos) expect[word.substr(0, equals)] = word.substr(equals + 1);
    }
  }
  return expect;
}

// The parameter is the file name without its extension, so a listing and its k04 file must share
// one stem.
class Example : public ::testing::TestWithParam<std::string> {
 protected:
  std::filesystem::path Listing() const { return kExamples / (GetParam() + ".txt"); }
  std::filesystem::path K04() const { return kExamples / (GetParam() + ".k04"); }
};

TEST(Examples, CoverTheTopicsTheyAreMeantToTeach) {
  const std::vector<std::string> names = ExampleNames();
  for (const char* topic : {"add_with_carry", "count_loop", "subroutine", "shift_through_q"})
    EXPECT_NE(std::find(names.begin(), names.end(), topic), names.end()) << topic;
}

// The examples show techniques the labs do not ask for as they stand: handed
// in as a lab's solution, none passes the lab's public and teacher's cases.
TEST(Examples, NoneIsTheSolutionOfALab) {
  const std::filesystem::path labs = std::filesystem::path(K1804_SOURCE_DIR) / "labs";
  // Each lab is checked against two case files, its own and the teacher's of the same name, so the
  // teacher folder must exist.
  ASSERT_TRUE(std::filesystem::is_directory(labs / "teacher"));
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(labs)) {
    const std::string lab = entry.path().filename().string();
    if (!entry.is_directory() || lab == "teacher") continue;
    // The quotes keep paths with spaces whole, as popen hands the command to a shell.
    const std::string command = std::string("'") + K1804_BINARY + "' check '" + kExamples.string() +
                                "' --expect-file '" + (entry.path() / (lab + ".exp")).string() +
                                "' --expect-file '" + (labs / "teacher" / (lab + ".exp")).string() +
                                "' --format jsonl";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    const std::vector<std::string> results = Lines(out);
    // One result line is due for each example. This also catches a command that did not start,
    // since its output would be empty and the loop below would check nothing.
    EXPECT_EQ(results.size(), ExampleNames().size()) << lab << ": " << out;
    for (const std::string& line : results) {
      const nlohmann::json result = nlohmann::json::parse(line, nullptr, false);
      EXPECT_EQ(result.value("verdict", ""), "fail") << lab << ": " << line;
    }
    ++checked;
  }
  // Guards against passing with few or no lab folders found.
  EXPECT_GE(checked, 12);
}

TEST_P(Example, ListingAssemblesToTheCommittedFile) {
  const AssembledListing assembled = AssembleListing(ReadFile(Listing()));
  for (const ListingError& e : assembled.errors)
    ADD_FAILURE() << FormatListingError(Listing().string(), e);
  // The last address passed below is addressCount - 1, so an empty listing has to stop here.
  ASSERT_GT(assembled.addressCount, 0);
  ASSERT_TRUE(std::filesystem::exists(K04())) << K04();
  EXPECT_EQ(FormatK04(assembled.memory, assembled.addressCount - 1), ReadFile(K04()));
}

TEST_P(Example, CommittedFileListsAsTheListingShowsIt) {
  const K04Numbers read = ParseK04(ReadFile(K04()));
  ASSERT_FALSE(read.invalidNumber);
  // The file is a flat run of numbers, so a remainder would mean an incomplete last word.
  ASSERT_EQ(read.numbers.size() % kCellsPerWord, 0u);
  MemoryWords memory{};
  // Number i goes to word i / kCellsPerWord, cell i % kCellsPerWord; with 32 cells to a word,
  // number 37 would be cell 5 of word 1.
  for (size_t i = 0; i < read.numbers.size(); ++i)
    memory[i / kCellsPerWord][i % kCellsPerWord] = static_cast<int8_t>(read.numbers[i]);
  std::vector<std::string> listed = Lines(
      FormatListing(memory, static_cast<int>(read.numbers.size() / kCellsPerWord)));
  listed.erase(listed.begin());  // the caption, a comment
  std::vector<std::string> written;
  for (const std::string& line : Lines(ReadFile(Listing())))
    if (!CodePart(line).empty()) written.push_back(CodePart(line));
  // Comments can't survive in a k04 file, so just the code parts are compared. They must match the
  // spacing FormatListing uses, since blanks inside a line are kept.
  EXPECT_EQ(written, listed);
}

TEST_P(Example, RunEndsWithTheExpectedValues) {
  const std::map<std::string, std::string> expect = Expectations(ReadFile(Listing()));
  ASSERT_FALSE(expect.empty()) << "no '; expect:' line in " << Listing();
  std::ostringstream out, err;
  BatchRunOptions options;
  options.files = {K04().string()};
  // Ends an example that loops forever, so that it can't hang the tests.
  options.maxCycles = 10000;
  ASSERT_EQ(RunBatch(options, out, err), kBatchOk) << err.str();
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_FALSE(lines.empty());
  // The last output line carries the final state.
  const nlohmann::json last = nlohmann::json::parse(lines.back());

  for (int r = 0; r < 16; ++r) {
    const auto named = expect.find("R" + std::to_string(r));
    // A register the expect line leaves out must be 0, so an example has to name every register it
    // leaves set: with R0=9 alone, R1 to R15 must be 0.
    const int wanted = named == expect.end() ? 0 : std::stoi(named->second);
    EXPECT_EQ(last["R"][r].get<int>(), wanted) << "R" << r;
  }
  for (const auto& [key, value] : expect) {
    // Register keys such as R0 were compared above, and the output holds them in the array "R",
    // not under their own names.
    if (key.size() > 1 && key[0] == 'R' && std::isdigit(static_cast<unsigned char>(key[1])))
      continue;
    // Must stop the test, as reading a missing key from a const json object is undefined. A
    // misspelled key in an expect line ends here.
    ASSERT_TRUE(last.contains(key)) << key;
    // The expect line holds only text, so the type in the output decides: result=finished is
    // compared as a string, cycles=7 as a number.
    if (last[key].is_string())
      EXPECT_EQ(last[key].get<std::string>(), value) << key;
    else
      EXPECT_EQ(last[key].get<long>(), std::stol(value)) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(ExampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& test) {
                           // The stem becomes part of the test's name, so googletest allows only
                           // letters, digits and underscores in it, as in count_loop.
                           return test.param;
                         });

}  // namespace
}  // namespace k1804
