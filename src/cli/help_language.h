#pragma once
// The language of --help: the user's locale chooses Russian or English. The
// interactive screen is Russian whatever the locale; only the command line's
// help follows it.
#include <span>
#include <string>
#include <string_view>

namespace k1804 {

enum class HelpLanguage { English, Russian };

// The locale's language for messages, as the C library takes it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; "ru..." is Russian,
// anything else (or nothing) English. Null stands for an unset variable.
HelpLanguage HelpLanguageOf(const char* lcAll, const char* lcMessages, const char* lang);
HelpLanguage HelpLanguageFromEnvironment();

struct HelpTranslation {
  std::string_view english;
  std::string_view russian;
};

// Every text of the command line's help in Russian; a text the table does
// not know stays English. (cli/command_line.cpp puts them into CLI11's help.)
std::string RussianHelpText(const std::string& english);
// The words of CLI11's help layout ("OPTIONS", "REQUIRED", ...) in Russian.
std::span<const HelpTranslation> RussianHelpLabels();

}  // namespace k1804
