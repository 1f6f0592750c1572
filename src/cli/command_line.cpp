// The command line, read with CLI11: the program's own options, the table of
// the batch commands (each declares its options in its own file), the help in
// the user's language.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "cli/help_language.h"
#include "cli/usage.h"

namespace k1804 {
namespace {

// ---- conventions: numbers, the nearest command, parsing ----
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The subcommand of app whose name is nearest to word, or "" if none is near.
std::string NearestCommand(const CLI::App& app, std::string_view word) {
  std::string best;
  size_t bestDistance = std::string::npos;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    const size_t d = EditDistance(word, sub->get_name());
    if (d < bestDistance) bestDistance = d, best = sub->get_name();
  }
  // Near: at most two edits, and fewer than the word has letters.
  return bestDistance <= 2 && bestDistance < word.size() ? best : std::string();
}

// The line that follows CLI11's message for a word that is not a command:
// the nearest command, or the list of them.
std::string CommandHint(const CLI::App& app, std::string_view word) {
  const std::string nearest = NearestCommand(app, word);
  if (!nearest.empty()) return "Did you mean '" + nearest + "'?";
  std::string list;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    list += (list.empty() ? "" : ", ") + sub->get_name();
  return "The commands are " + list + ".";
}

// Parses, running the chosen command's callback. Returns -1 when the program
// should go on (no command was given), else the exit code: 0 after --help or
// --version, kUsageError after a usage error (CLI11's message on stderr).
int ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    if (code == 0) return 0;  // --help, --version
    if (dynamic_cast<const CLI::ExtrasError*>(&e) && app.get_subcommands().empty()) {
      for (const std::string& word : app.remaining())
        if (!word.empty() && word[0] != '-') {
          std::cerr << CommandHint(app, word) << "\n";
          break;
        }
    }
    return kUsageError;
  }
  return app.get_subcommands().empty() ? -1 : 0;
}

// ---- the help in the user's language ----

// Letters on screen, not bytes: each UTF-8 sequence is one column.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++columns;
  return columns;
}

// CLI11's layout, with the column of the descriptions measured in letters
// and the type names of the options in Russian.
class RussianFormatter : public CLI::Formatter {
 public:
  RussianFormatter() {
    for (const HelpTranslation& entry : RussianHelpLabels())
      label(std::string(entry.english), std::string(entry.russian));
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    static const std::regex number("\\b(U?INT|FLOAT|NUMBER)\\b");
    static const std::regex text("\\bTEXT\\b");
    static const std::regex file("\\bFILE\\b");
    static const std::regex path("\\bPATH\\(existing\\)");
    static const std::regex range("\\bin \\[([^ \\]]+) - ([^ \\]]+)\\]");
    std::string opts = CLI::Formatter::make_option_opts(option);
    opts = std::regex_replace(opts, range, "от $1 до $2");
    opts = std::regex_replace(opts, number, "ЧИСЛО");
    opts = std::regex_replace(opts, file, "ФАЙЛ");
    opts = std::regex_replace(opts, path, "ПУТЬ(существующий)");
    return std::regex_replace(opts, text, "ТЕКСТ");
  }

  std::string make_option(const CLI::Option* option, bool isPositional) const override {
    const std::string name = "  " + make_option_name(option, isPositional) +
                             make_option_opts(option);
    const std::string description = make_option_desc(option);
    std::ostringstream out;
    out << name;
    if (!description.empty()) {
      const size_t width = get_column_width();
      const size_t used = Columns(name);
      out << (used >= width ? "\n" + std::string(width, ' ') : std::string(width - used, ' '));
      for (char c : description) {
        out.put(c);
        if (c == '\n') out << std::string(width, ' ');
      }
    }
    out << "\n";
    return out.str();
  }
};

void LocalizeApp(CLI::App& app, const std::shared_ptr<CLI::FormatterBase>& formatter) {
  app.formatter(formatter);
  app.description(RussianHelpText(app.get_description()));
  if (!app.get_footer().empty()) app.footer(RussianHelpText(app.get_footer()));
  if (!app.get_group().empty()) app.group(RussianHelpText(app.get_group()));
  for (CLI::Option* option : app.get_options()) {
    option->description(RussianHelpText(option->get_description()));
    option->group(RussianHelpText(option->get_group()));
  }
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    LocalizeApp(*command, formatter);
}

// Puts the help of the app and of all its commands into the language: the
// descriptions, the footers, the group titles and the formatter's words.
// Called once every command and option is registered.
void LocalizeHelp(CLI::App& app, HelpLanguage language) {
  if (language == HelpLanguage::English) return;
  LocalizeApp(app, std::make_shared<RussianFormatter>());
}

// ---- the interactive program's start file ----

// A word that ends in .k04 (any case) or names a file that exists.
bool IsStartFile(const std::string& word) {
  if (word.size() >= 4) {
    std::string ext = word.substr(word.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".k04") return true;
  }
  std::error_code ec;
  return std::filesystem::exists(word, ec) && !std::filesystem::is_directory(word, ec);
}

// Whether word is an option of app (before any command) that takes a value,
// so that the next word is that value: as CLI11 declares the option.
bool TakesValue(const CLI::App& app, const std::string& word) {
  const CLI::Option* option = app.get_option_no_throw(word);
  return option != nullptr && option->get_type_size_max() > 0;
}

// The file to open at start: the first word that is neither an option, nor
// an option's value, nor a command, when it is a file; it is taken out of the
// words, so that whatever else is left is judged as usual (a word that is no
// command and no file: the nearest command suggested, exit 2).
std::string TakeStartFile(const CLI::App& app, std::vector<char*>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string word = args[i];
    if (word.empty() || word[0] == '-') continue;
    if (TakesValue(app, args[i - 1])) continue;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == word) return {};
    if (!IsStartFile(word)) return {};
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    return word;
  }
  return {};
}

// ---- the commands ----

// The batch commands, in the order the help lists them.
constexpr const CommandEntry* kCommands[] = {
    &kRunCommand,    &kCheckCommand,   &kDisCommand,     &kAsmCommand,
    &kScriptCommand, &kBackupsCommand, &kRestoreCommand, &kLabsCommand,
};

void AddCommands(CLI::App& app, int& exitCode) {
  for (const CommandEntry* entry : kCommands) {
    CLI::App* command = app.add_subcommand(entry->name, entry->description);
    CommandEntry::RunFunction run = entry->addOptions(*command);
    command->callback([run = std::move(run), &exitCode] { exitCode = run(); });
  }
}

}  // namespace

int RunCommandLine(int argc, char** argv, InteractiveOptions& options) {
  CLI::App app{"k1804 - a teaching simulator of a microprogrammed K1804 bit-slice processor"};
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", VersionLine(), "Print the version and exit");
  app.add_option("--ui", options.ui,
                 "Where to run: terminal or window (default: the window when a display is there)")
      ->check(CLI::IsMember({"terminal", "window"}));
  app.add_option("--picture", options.picture,
                 "How a terminal shows the diagrams: auto, kitty, sixel, iterm, symbols or text "
                 "(default: $K1804_PICTURE, else auto)")
      ->check(CLI::IsMember({"auto", "kitty", "sixel", "iterm", "symbols", "text"}));
  app.footer("k1804 [--ui ...] [--picture ...] FILE.k04 starts with that microprogram opened.");
  int exitCode = 0;
  AddCommands(app, exitCode);
  LocalizeHelp(app, HelpLanguageFromEnvironment());
  std::vector<char*> args(argv, argv + argc);
  options.startFile = TakeStartFile(app, args);
  const int parsed = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
  if (parsed >= 0) return parsed == 0 ? exitCode : parsed;
  return -1;
}

}  // namespace k1804
