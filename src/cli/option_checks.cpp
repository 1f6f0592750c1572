/*
 * Builds CLI11 validators that test an option's text before it is converted; an empty string
 * accepts it, any other is the error message.
 */
#include "cli/option_checks.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace k1804 {

CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& text) {
        // One leading sign is skipped, so "-5" passes as a number, while "-" alone fails for want
        // of a digit.
        const size_t from = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
        const bool digits = text.size() > from &&
                            text.find_first_not_of("0123456789", from) == std::string::npos;
        return digits ? std::string() : "'" + text + "' is not a number";
      },
      "", "NUMBER");
}

CLI::Validator CountAtLeastOne() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc::result_out_of_range)
          return "at most 18446744073709551615, not " + text;
        // from_chars stops at the first non-digit, so "12x" leaves end short and is refused.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0)
          return "a whole number of at least 1, not '" + text + "'";
        return "";
      },
      "N>=1");
}

}  // namespace k1804
