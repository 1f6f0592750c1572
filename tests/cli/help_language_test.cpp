// --help in the user's language: the locale chooses Russian or English, and
// under a Russian locale no text of any command's help is left in English.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace k1804 {
namespace {

struct Output {
  std::string text;
  int exitCode = -1;
};

// k1804 with the arguments, under exactly the locale variables given (the
// others unset), as a user's shell would start it.
Output RunK1804(const std::string& locale, const std::string& arguments) {
  const std::string command = "env -u LC_ALL -u LC_MESSAGES -u LANG -u LANGUAGE " + locale + " '" +
                              K1804_BINARY + "' " + arguments + " 2>&1";
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A Cyrillic letter in UTF-8 starts with the byte D0 or D1.
bool HasCyrillic(const std::string& text) {
  for (unsigned char c : text)
    if (c == 0xD0 || c == 0xD1) return true;
  return false;
}

// The commands listed by the English `k1804 --help`, so that a new command is
// checked without a change here.
std::vector<std::string> Commands() {
  std::vector<std::string> commands;
  bool inList = false;
  for (const std::string& line : Lines(RunK1804("LANG=C.UTF-8", "--help").text)) {
    if (line == "Subcommands:")
      inList = true;
    else if (line.empty())
      inList = false;
    else if (inList && line.starts_with("  "))
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

// The options and commands a help names, whatever its language.
std::set<std::string> OptionNames(const std::string& help) {
  static const std::regex option("(^|[ ,\\[])(--?[a-z][a-z-]*)");
  std::set<std::string> names;
  for (std::sregex_iterator i(help.begin(), help.end(), option), end; i != end; ++i)
    names.insert((*i)[2]);
  return names;
}

// Prose with no Cyrillic letter: a word of lowercase Latin letters that is no
// option's name.
bool LooksEnglish(const std::string& text) {
  static const std::regex option("--?[a-z][a-z-]*");
  static const std::regex word("[a-z]{3,}");
  return !HasCyrillic(text) && std::regex_search(std::regex_replace(text, option, ""), word);
}

// The prose of a help that is still English: a line of its own, or the
// description after the name of an option or a command (on its line, after a
// gap of two blanks, or on the next line, indented further).
std::vector<std::string> LinesLeftInEnglish(const std::string& help) {
  static const std::regex entry("^  \\S.*?  +(\\S.*)$");
  std::vector<std::string> english;
  for (const std::string& line : Lines(help)) {
    std::smatch m;
    const bool entryLine = line.starts_with("  ") && line.size() > 2 && line[2] != ' ';
    const std::string prose = !entryLine                         ? line
                              : std::regex_match(line, m, entry) ? m[1].str()
                                                                 : std::string();
    if (LooksEnglish(prose)) english.push_back(line);
  }
  return english;
}

TEST(HelpLanguage, EveryCommandIsListed) {
  const std::vector<std::string> commands = Commands();
  for (const char* expected : {"run", "dis", "asm", "script"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), expected), commands.end()) << expected;
}

TEST(HelpLanguage, EveryCommandsHelpIsRussianUnderARussianLocale) {
  std::vector<std::string> arguments = {"--help"};
  for (const std::string& command : Commands()) arguments.push_back(command + " --help");
  for (const std::string& args : arguments) {
    SCOPED_TRACE("k1804 " + args);
    const Output russian = RunK1804("LANG=ru_RU.UTF-8", args);
    const Output english = RunK1804("LANG=C.UTF-8", args);
    EXPECT_EQ(russian.exitCode, 0) << russian.text;
    EXPECT_EQ(english.exitCode, 0) << english.text;
    EXPECT_NE(russian.text.find("Использование: "), std::string::npos) << russian.text;
    for (const std::string& line : LinesLeftInEnglish(russian.text))
      ADD_FAILURE()
          << "left in English: \"" << line
          << "\"\n(give its text a Russian line in kRussianHelp, src/cli/help_language.cpp)";
    // the same options, named as typed
    EXPECT_EQ(OptionNames(russian.text), OptionNames(english.text)) << russian.text;

    EXPECT_FALSE(HasCyrillic(english.text)) << english.text;
    EXPECT_NE(english.text.find("Usage: "), std::string::npos) << english.text;
  }
}

// The column (in letters) of each description that follows a name on its
// line, after a gap of two blanks or more.
std::set<size_t> DescriptionColumns(const std::string& help) {
  std::set<size_t> columns;
  for (const std::string& line : Lines(help)) {
    if (!line.starts_with("  ") || line[2] == ' ') continue;
    size_t letters = 0, blanks = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 letter
      if (c != ' ' && blanks >= 2 && letters > blanks + 2) {
        columns.insert(letters);
        break;
      }
      blanks = c == ' ' ? blanks + 1 : 0;
      ++letters;
    }
  }
  return columns;
}

// The descriptions keep one column however many bytes the Russian names take.
TEST(HelpLanguage, RussianDescriptionsStartInOneColumn) {
  std::vector<std::string> arguments = {"--help"};
  for (const std::string& command : Commands()) arguments.push_back(command + " --help");
  for (const std::string& args : arguments) {
    const std::string help = RunK1804("LANG=ru_RU.UTF-8", args).text;
    EXPECT_EQ(DescriptionColumns(help), DescriptionColumns(RunK1804("LANG=C", args).text))
        << "k1804 " << args << "\n"
        << help;
  }
}

TEST(HelpLanguage, TheLocaleChoosesTheLanguageAsTheCLibraryDoes) {
  struct Case {
    const char* locale;
    bool russian;
  };
  const Case cases[] = {
      {"LANG=ru_RU.UTF-8", true},
      {"LANG=ru_UA.UTF-8", true},
      {"LANG=ru", true},
      {"LANG=C.UTF-8", false},
      {"LANG=en_US.UTF-8", false},
      {"", false},
      {"LANG=ru_RU.UTF-8 LC_MESSAGES=en_GB.UTF-8", false},  // LC_MESSAGES before LANG
      {"LANG=C.UTF-8 LC_MESSAGES=ru_RU.UTF-8", true},
      {"LANG=ru_RU.UTF-8 LC_ALL=C", false},  // LC_ALL before both
      {"LANG=C LC_MESSAGES=C LC_ALL=ru_RU.UTF-8", true},
      {"LANG=ru_RU.UTF-8 LC_ALL=", true},  // an empty variable counts as unset
      {"LANG=ru_RU.UTF-8 LC_MESSAGES= LC_ALL=", true},
  };
  for (const Case& c : cases) {
    const Output out = RunK1804(c.locale, "dis --help");
    EXPECT_EQ(out.exitCode, 0) << c.locale;
    const bool russian = out.text.find("\nИспользование: ") != std::string::npos;
    const bool english = out.text.find("\nUsage: ") != std::string::npos;
    EXPECT_EQ(russian, c.russian) << c.locale << "\n" << out.text;
    EXPECT_EQ(english, !c.russian) << c.locale << "\n" << out.text;
  }
}

}  // namespace
}  // namespace k1804
