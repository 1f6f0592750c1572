#pragma once
// The language of --help: the user's locale chooses Russian or English. The
// interactive screen is Russian whatever the locale; only the command line's
// help follows it.
#include <CLI/CLI.hpp>

namespace k1804 {

enum class HelpLanguage { English, Russian };

// The locale's language for messages, as the C library takes it: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; "ru..." is Russian,
// anything else (or nothing) English. Null stands for an unset variable.
HelpLanguage HelpLanguageOf(const char* lcAll, const char* lcMessages, const char* lang);
HelpLanguage HelpLanguageFromEnvironment();

// Puts the help of the app and of all its commands into the language: the
// descriptions, the footers, the group titles and the formatter's words.
// Call it once every command and option is registered. A text the table does
// not know stays English.
void LocalizeHelp(CLI::App& app, HelpLanguage language);

}  // namespace k1804
