#include "cli/usage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <vector>

namespace k1804 {
namespace {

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

}  // namespace

CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        const size_t from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const bool digits =
            text.size() > from && text.find_first_not_of("0123456789", from) == std::string::npos;
        return digits ? std::string() : "'" + text + "' is not a number";
      },
      "", "NUMBER");
}

CLI::Validator CountAtLeastOne() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range) return "at most 18446744073709551615, not " + text;
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
          return "a whole number of at least 1, not '" + text + "'";
        return "";
      },
      "N>=1");
}

std::string VersionLine() { return std::string("k1804 ") + K1804_VERSION; }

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

std::string CommandHint(const CLI::App& app, std::string_view word) {
  const std::string nearest = NearestCommand(app, word);
  if (!nearest.empty()) return "Did you mean '" + nearest + "'?";
  std::string list;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    list += (list.empty() ? "" : ", ") + sub->get_name();
  return "The commands are " + list + ".";
}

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

}  // namespace k1804
