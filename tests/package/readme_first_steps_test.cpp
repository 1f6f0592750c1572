// The first microprogram of the READMEs, typed as they tell a newcomer to
// type it: a key for the start-up page, the row's digits from the right,
// Enter, F6 twice, F8. Both languages give the same digits, and the register
// window then shows R1 = 5.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "test_support.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The digits the first-microprogram section tells the reader to type: the one
// run of 32 binary digits in backquotes.
std::string DigitsToType(const std::string& readme) {
  static const std::regex digits("`([01]{32})`");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(readme, match, digits)) << "no row of 32 digits to type";
  return match.empty() ? std::string() : match[1].str();
}

TEST(ReadmeFirstSteps, BothLanguagesTypeTheSameRow) {
  const fs::path source = K1804_SOURCE_DIR;
  const std::string english = DigitsToType(ReadFile(source / "README.md"));
  EXPECT_EQ(english, DigitsToType(ReadFile(source / "README.ru.md")));
  // The row as the README says the screen shows it: the typed digits read backwards.
  const std::string shown(english.rbegin(), english.rend());
  std::string grouped;
  for (size_t i = 0; i < shown.size(); i += 4) grouped += (i ? " " : "") + shown.substr(i, 4);
  EXPECT_NE(ReadFile(source / "README.md").find("`" + grouped + "`"), std::string::npos) << grouped;
}

TEST(ReadmeFirstSteps, TheTypedRowLoadsFiveIntoR1) {
  const fs::path source = K1804_SOURCE_DIR;
  const std::string digits = DigitsToType(ReadFile(source / "README.md"));
  const fs::path work = fs::temp_directory_path() / ("k1804_readme_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "state");
  const std::string screen = (work / "screen.txt").string();
  CommandOutput("cd '" + work.string() + "' && env XDG_STATE_HOME='" + (work / "state").string() +
                "' timeout 20 '" K1804_BINARY "' script --keys 'Space \"" + digits +
                "\" Enter F6 F6 F8' --screen '" + screen + "'");
  const std::string dump = ReadFile(screen);
  fs::remove_all(work);
  EXPECT_NE(dump.find("0  0000  │ 0000 0010 0011 0111 0000 0000 0001 0101"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("Программа выполнена."), std::string::npos) << dump;
  EXPECT_NE(dump.find("Rg1=  5"), std::string::npos) << dump;
}

}  // namespace
}  // namespace k1804
