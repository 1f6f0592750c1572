// The Russian documents keep in step with the English ones: every command,
// option and key that an English page names, its Russian page names too (the
// lists compared, not the prose); and both manual pages render without a
// warning.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace k1804 {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = K1804_SOURCE_DIR;

// An English document and its Russian counterpart.
struct DocumentPair {
  const char* english;
  const char* russian;
};
const DocumentPair kPairs[] = {
    {"README.md", "README.ru.md"},
    {"packaging/k1804.1", "packaging/ru/k1804.1"},
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A manual page's text without its requests and font changes, with the
// escapes that stand for characters written out: "\-\-ui" is "--ui" there.
std::string PlainRoff(const std::string& roff) {
  static const std::regex request("(^|\n)\\.[A-Za-z]+ ?");
  static const std::regex font("\\\\f(\\([A-Z]{2}|[A-Z])");
  static const std::map<std::string, std::string> escapes = {
      {"\\-", "-"},   {"\\(em", "—"},  {"\\(en", "–"}, {"\\(mu", "×"},
      {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\(oq", "'"}, {"\\(cq", "'"},
      {"\\&", ""},    {"\\~", " "},    {"\\e", "\\"},
  };
  std::string text = std::regex_replace(roff, request, "$1");
  text = std::regex_replace(text, font, "");
  for (const auto& [escape, character] : escapes)
    for (size_t at = 0; (at = text.find(escape, at)) != std::string::npos; at += character.size())
      text.replace(at, escape.size(), character);
  return text;
}

// What a document names, by kind.
using Terms = std::map<std::string, std::set<std::string>>;

void Collect(Terms& terms, const std::string& kind, const std::string& text,
             const std::regex& pattern, int group = 0) {
  for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i)
    terms[kind].insert((*i)[group]);
}

Terms TermsOf(const std::string& text) {
  // "k1804 check", "k1804 --version"
  static const std::regex command("\\bk1804 ([a-z]+)\\b");
  // "--max-cycles", "-o", "--trace=changes"; not the hyphen inside "bit-slice"
  static const std::regex option("(^|[^A-Za-z0-9_-])(--?[A-Za-z][A-Za-z0-9_-]*(=[a-z][a-z-]*)?)");
  // F1 ... F10 alone or with a modifier, as keys ("Ctrl-F1") and as script tokens ("C-F1")
  static const std::regex functionKey("\\b((Ctrl|Shift|Alt|C|S|A)-)?F(10|[1-9])\\b");
  static const std::regex namedKey(
      "\\b(Esc|Enter|Space|Tab|Home|End|PgUp|PgDn|Ins|Del|Bksp|Backspace|Up|Down|Left|Right)\\b");
  // pictures as Markdown or HTML shows them
  static const std::regex image("(\\]\\(|src=\")([^)\"\\s]+\\.(png|svg|gif|jpg))");
  Terms terms;
  Collect(terms, "command", text, command, 1);
  Collect(terms, "option", text, option, 2);
  Collect(terms, "key", text, functionKey);
  Collect(terms, "key", text, namedKey);
  Collect(terms, "image", text, image, 2);
  return terms;
}

Terms TermsOfDocument(const fs::path& path) {
  const std::string text = ReadFile(path);
  return TermsOf(path.extension() == ".md" ? text : PlainRoff(text));
}

std::string Joined(const std::set<std::string>& names) {
  std::string s;
  for (const std::string& name : names) s += (s.empty() ? "" : " ") + name;
  return s;
}

TEST(DocsInStep, TermsAreFoundInMarkdownAndInManualPages) {
  Terms markdown = TermsOf(
      "Run `k1804 run FILE.k04 [--trace=changes] -o OUT` on a bit-slice; Ctrl-F1 and F10, then "
      "`Esc`; tokens C-F7 S-F6 F1…F9. ![x](docs/images/main-screen.png) k1804 1.41.0 "
      "--png OUT.png <img src=\"docs/images/a.png\">");
  EXPECT_EQ(Joined(markdown["command"]), "run");
  EXPECT_EQ(Joined(markdown["option"]), "--png --trace=changes -o");
  EXPECT_EQ(Joined(markdown["key"]), "C-F7 Ctrl-F1 Esc F1 F10 F9 S-F6");
  EXPECT_EQ(Joined(markdown["image"]), "docs/images/a.png docs/images/main-screen.png");

  Terms roff = TermsOf(PlainRoff(
      ".B k1804 check\n.RB [ \\-\\-max\\-cycles\n.IR N ]\n.B Shift\\-F6\n\\fB\\-\\-ui\\fR "
      "window\n.B \\-h, \\-\\-help\n"));
  EXPECT_EQ(Joined(roff["command"]), "check");
  EXPECT_EQ(Joined(roff["option"]), "--help --max-cycles --ui -h");
  EXPECT_EQ(Joined(roff["key"]), "Shift-F6");
}

// The English pages name what the checks below compare: an extraction that
// found nothing would make them pass on anything.
TEST(DocsInStep, TheEnglishPagesNameTheProgramsCommandsOptionsAndKeys) {
  for (const DocumentPair& pair : kPairs) {
    SCOPED_TRACE(pair.english);
    Terms english = TermsOfDocument(kSource / pair.english);
    for (const char* command : {"run", "dis", "asm", "script"})
      EXPECT_TRUE(english["command"].contains(command)) << command;
    EXPECT_TRUE(english["option"].contains("--ui"));
    for (const char* key : {"F1", "F10", "Ctrl-F1", "Esc", "Enter"})
      EXPECT_TRUE(english["key"].contains(key)) << key;
  }
}

TEST(DocsInStep, TheRussianPagesNameEveryCommandOptionAndKeyOfTheEnglishOnes) {
  for (const DocumentPair& pair : kPairs) {
    ASSERT_TRUE(fs::exists(kSource / pair.russian)) << pair.russian << " is missing";
    Terms english = TermsOfDocument(kSource / pair.english);
    Terms russian = TermsOfDocument(kSource / pair.russian);
    for (const auto& [kind, names] : english) {
      std::set<std::string> missing;
      for (const std::string& name : names)
        if (!russian[kind].contains(name)) missing.insert(name);
      EXPECT_TRUE(missing.empty()) << pair.english << " names, " << pair.russian << " does not ("
                                   << kind << "): " << Joined(missing);
    }
  }
}

// Each README and teacher's guide links its other language in its first lines.
TEST(DocsInStep, EachLanguageLinksTheOtherAtTheTop) {
  struct Link {
    const char* document;
    const char* target;
  };
  const Link links[] = {
      {"README.md", "(README.ru.md)"},
      {"README.ru.md", "(README.md)"},
      {"docs/batch.md", "(batch.ru.md)"},
      {"docs/batch.ru.md", "(batch.md)"},
  };
  for (const Link& link : links) {
    std::istringstream in(ReadFile(kSource / link.document));
    bool linked = false;
    std::string line;
    for (int n = 0; n < 5 && !linked && std::getline(in, line); ++n)
      linked = line.find(link.target) != std::string::npos;
    EXPECT_TRUE(linked) << link.document << " does not link " << link.target
                        << " in its first five lines";
  }
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// groff with every warning on, and man -l as a reader would call it: no
// warning on stderr for either language.
TEST(DocsInStep, BothManualPagesRenderWithoutWarnings) {
  const fs::path out = fs::temp_directory_path() / ("k1804_man_" + std::to_string(::getpid()));
  const bool haveMan = Shell("command -v man >/dev/null 2>&1") == 0;
  for (const char* page : {"packaging/k1804.1", "packaging/ru/k1804.1"}) {
    SCOPED_TRACE(page);
    const fs::path path = kSource / page;
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(Shell("groff -k -ww -man -Tutf8 -z " + Quoted(path) + " 2>" + Quoted(out)), 0);
    EXPECT_EQ(ReadFile(out), "");
    if (!haveMan) continue;
    EXPECT_EQ(Shell("LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_STDERR=1 man --warnings=w -l " +
                    Quoted(path) + " >/dev/null 2>" + Quoted(out)),
              0);
    EXPECT_EQ(ReadFile(out), "");
  }
  fs::remove(out);
}

}  // namespace
}  // namespace k1804
