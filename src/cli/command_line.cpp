// The command line, read with CLI11: the only file that includes it.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/help_language.h"
#include "cli/run_command.h"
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

// A whole number, so that a start that is no number says so rather than that
// it is out of range.
CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        const size_t from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const bool digits = text.size() > from &&
                            text.find_first_not_of("0123456789", from) == std::string::npos;
        return digits ? std::string() : "'" + text + "' is not a number";
      },
      "", "NUMBER");
}

// A count such as --max-cycles: decimal digits only, at least 1, at most 2^64 - 1.
CLI::Validator CountAtLeastOne() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range)
          return "at most 18446744073709551615, not " + text;
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
          return "a whole number of at least 1, not '" + text + "'";
        return "";
      },
      "N>=1");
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

// The file to open at start: the first word that is neither an option, nor
// an option's value, nor a command, when it is a file; it is taken out of the
// words, so that whatever else is left is judged as usual (a word that is no
// command and no file: the nearest command suggested, exit 2).
std::string TakeStartFile(const CLI::App& app, std::vector<char*>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    std::string word = args[i];
    if (word.empty() || word[0] == '-') continue;
    const std::string before = args[i - 1];
    if ((before == "--ui" || before == "--picture")) continue;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == word) return {};
    if (!IsStartFile(word)) return {};
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    return word;
  }
  return {};
}

// ---- the commands ----

void RegisterRunCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<BatchRunOptions>();
  auto traceWord = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "run", "Run k04 microprograms without screen or keys and report the machine as JSON Lines");
  cmd->add_option("file", options->files,
                  "The microprogram files (.k04; '-' for standard input); with several, every "
                  "line begins with \"file\"")
      ->required();
  cmd->add_option("--start", options->start, "Start address, 0 to 15 (default 0)")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 15));
  cmd->add_option("--max-cycles", options->maxCycles,
                  "Stop after this many cycles, at least 1 (default 1000000)")
      ->check(CountAtLeastOne());
  // A flag that may take a value: --trace is --trace=full.
  cmd->add_flag("--trace{full}", *traceWord,
                "Print the machine after every cycle; --trace=changes: after the first line, only "
                "the keys that changed")
      ->check(CLI::IsMember({"full", "changes"}));
  cmd->callback([options, traceWord, &exitCode] {
    options->trace = traceWord->empty()        ? TraceMode::Off
                     : *traceWord == "changes" ? TraceMode::Changes
                                               : TraceMode::Full;
    exitCode = RunBatch(*options, std::cout, std::cerr);
  });
}

void RegisterCheckCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* cmd = app.add_subcommand(
      "check", "Run a class's k04 files and judge each against the expected values");
  cmd->add_option("path", options->paths,
                  "k04 files, or folders (every file in one whose name ends in .k04, any case)")
      ->required()
      ->check(CLI::ExistingPath);
  cmd->add_option("--expect", options->expect,
                  "Expected values, \"NAME=VALUE ...\" (e.g. \"R2=15 Q=0\")");
  cmd->add_option("--expect-file", options->expectFiles,
                  "An expectations file: NAME=VALUE lines, start=ADDR, cases, a reference, "
                  "requirements (may be given several times)")
      ->check(CLI::ExistingFile)
      ->allow_extra_args(false);  // one file each time it is given
  cmd->add_option("--seed", options->seed,
                  "The seed of the random cases, over the expectations files' own")
      ->check(CLI::Validator(
          [](std::string& text) {
            const bool digits = !text.empty() &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            return digits ? std::string() : "'" + text + "' is not a whole number";
          },
          "", "NUMBER"));
  cmd->add_option("--expect-from", options->expectFrom,
                  "A listing whose '; expect:' lines hold the values")
      ->check(CLI::ExistingFile);
  cmd->add_option("--start", options->start,
                  "Start address, 0 to 15 (default 0, or start= of the file)")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 15));
  cmd->add_option(
         "--max-cycles", options->maxCycles,
         "A run that has not stopped after this many cycles is unfinished (default 100000)")
      ->check(CountAtLeastOne());
  cmd->add_option("--format", options->format, "text, csv or jsonl (default text)")
      ->check(CLI::IsMember({"text", "csv", "jsonl"}));
  cmd->add_option("--jobs", options->jobs, "Files run at once (default: one per core)")
      ->check(CLI::Range(1u, 1024u));
  cmd->callback([options, &exitCode] {
    try {
      exitCode = RunCheck(*options);
    } catch (const UsageError& e) {
      throw CLI::ValidationError(e.what());  // exit 2, as CLI11's own
    }
  });
}

void RegisterListingCommands(CLI::App& app, int& exitCode) {
  auto disOptions = std::make_shared<ListingOptions>();
  CLI::App* dis = app.add_subcommand("dis",
                                     "List a k04 microprogram, one readable line per address");
  dis->add_option("file", disOptions->input, "The k04 file ('-' for standard input)")->required();
  dis->add_option("-o,--output", disOptions->output,
                  "Write the listing here instead of standard output");
  dis->callback([disOptions, &exitCode] { exitCode = RunDis(*disOptions); });

  auto asmOptions = std::make_shared<ListingOptions>();
  CLI::App* asmCommand = app.add_subcommand("asm", "Assemble a listing into a k04 file");
  asmCommand->add_option("file", asmOptions->input, "The listing ('-' for standard input)")
      ->required();
  asmCommand->add_option("-o,--output", asmOptions->output,
                         "The k04 file to write ('-' for standard output; default: the listing's "
                         "name with the extension .k04)");
  asmCommand->footer(
      "Each line holds one microinstruction:\n"
      "  [NN:] [32 cells in groups of four] [NAME=VALUE ...] [; comment]\n"
      "for example\n"
      "  IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT   ; R1 := 5\n"
      "Fields: IS IF C0 ID M (or M1 M0) A B D CA BR; a field left out is 0. Values are\n"
      "numbers (0b... for binary) or the names that k1804 dis writes, read without\n"
      "regard to case or blanks; a value with a blank needs quotes. A line without NN:\n"
      "takes the address after the previous one. Comments start with ; or #.\n"
      "The names of every field: man k1804 (COMMANDS, asm).");
  asmCommand->callback([asmOptions, &exitCode] { exitCode = RunAsm(*asmOptions); });
}

void RegisterScriptCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ScriptOptions>();
  CLI::App* cmd = app.add_subcommand(
      "script", "Run the whole program on a list of keys and dump the final screen");
  auto* keys = cmd->add_option("--keys", options->keys, "Key tokens, e.g. \"F5 F6 F6 Esc\"");
  auto* file = cmd->add_option("--keys-file", options->keysFile, "Read the key tokens from a file");
  keys->excludes(file);
  cmd->add_option(
      "--screen", options->screenPath,
      "Write the screen dump (UTF-8 text) here (default without --png: standard output)");
  cmd->add_option("--png", options->pngPath, "Write the screen as a PNG image here");
  cmd->add_flag("--backups", options->backups,
                "Write the automatic backups of the memory, as an interactive session does");
  cmd->callback([options, &exitCode] { exitCode = RunScriptCommand(*options); });
}

void RegisterBackupCommands(CLI::App& app, int& exitCode) {
  app.add_subcommand("backups", "List the automatic backups of the memory, newest first")
      ->callback([&exitCode] { exitCode = RunBackupsCommand(); });

  auto options = std::make_shared<RestoreOptions>();
  CLI::App* restore = app.add_subcommand(
      "restore", "Write backup N (as numbered by k1804 backups, or its stamp) to a k04 file");
  restore
      ->add_option("N", options->number,
                   "The backup's number in k1804 backups (1 = newest), or its stamp "
                   "YYYYMMDD-HHMMSS-NNN")
      ->required();
  restore->add_option("OUT", options->out, "The k04 file to write")->required();
  restore->add_flag("--force", options->force, "Replace OUT if it exists");
  restore->callback([options, &exitCode] { exitCode = RunRestoreCommand(*options); });
}

void RegisterLabsCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<LabsOptions>();
  CLI::App* labs = app.add_subcommand(
      "labs", "Write the students' part of every lab (tasks, start files, public cases) into DIR");
  labs->add_option("DIR", options->folder, "The class's folder (created if it is not there)")
      ->required();
  labs->add_flag("--force", options->force, "Replace the files that are already there");
  labs->callback([options, &exitCode] { exitCode = RunLabsCommand(*options); });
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
  RegisterRunCommand(app, exitCode);
  RegisterCheckCommand(app, exitCode);
  RegisterListingCommands(app, exitCode);
  RegisterScriptCommand(app, exitCode);
  RegisterBackupCommands(app, exitCode);
  RegisterLabsCommand(app, exitCode);
  LocalizeHelp(app, HelpLanguageFromEnvironment());
  std::vector<char*> args(argv, argv + argc);
  options.startFile = TakeStartFile(app, args);
  const int parsed = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
  if (parsed >= 0) return parsed == 0 ? exitCode : parsed;
  return -1;
}

}  // namespace k1804
