/*
 * Turns NAME=VALUE words into a list of checks and finds the value behind a checked name in a
 * run's final JSON line. Both file readers cut their source into lines and hand the useful part of
 * each to Expectations::Add, which splits it into words, brings each name to its listed spelling
 * and stores the value as JSON. ActualValue takes such a spelling apart again, so the names built
 * in MakeNames and the lookup there have to agree. Bad input throws ExpectationError; checks added
 * before the bad word stay in the list.
 */
#include "cli/expectations.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "machine/machine_state.h"
#include "platform/whole_file.h"

namespace k1804 {
namespace {

using Json = nlohmann::json;

// The keys of run's final line, each register, latch bit and stack slot a
// name of its own; the path marks are not checked.
std::vector<std::string> MakeNames() {
  std::vector<std::string> names = {"result", "cycles", "MicroCounter", "StopAddress"};
  const std::string_view latchBits[] = {"Z", "F3", "OVR", "CY"};  // the order of LatchIndex
  for (const StateField& field : kStateFields) {
    const std::string name(field.name);
    switch (field.kind) {
      case StateFieldKind::Byte: names.push_back(name); break;
      case StateFieldKind::RegisterFile:
        // The array type gives the count, so the names follow its size: a field R yields R0, R1
        // and so on. ActualValue reads the digits back as the index.
        for (size_t r = 0; r < std::tuple_size_v<RegisterFileCells>; ++r)
          names.push_back(name + std::to_string(r));
        break;
      case StateFieldKind::StatusLatch:
        for (std::string_view bit : latchBits) names.push_back(name + "." + std::string(bit));
        break;
      case StateFieldKind::AddressStack:
        for (size_t s = 0; s < std::tuple_size_v<AddressStackCells>; ++s)
          names.push_back(name + std::to_string(s));
        break;
      case StateFieldKind::PathMarks: break;
    }
  }
  return names;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the casts.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string AllNames() {
  std::string list;
  for (const std::string& n : ExpectationNames()) list += (list.empty() ? "" : " ") + n;
  return list;
}

// Names are read without regard to case, as the listing's fields are.
std::string CanonicalName(std::string_view name, const std::string& where) {
  // Returning the listed spelling lets later code compare names with ==: "r2" and "R2" both become
  // "R2".
  for (const std::string& n : ExpectationNames())
    if (SameIgnoringCase(n, name)) return n;
  throw ExpectationError(where + ": unknown name '" + std::string(name) + "'; the names are " +
                         AllNames() + " (and start in a file)");
}

// Decimal, 0b… or 0x…
std::optional<uint64_t> WholeNumber(std::string_view text) {
  // from_chars knows no 0b or 0x prefix, so it is cut off here and only sets the base: "0x1F" is
  // read as "1F" in base 16, giving 31. A bare "0x" keeps base 10 and fails at the x.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B'))
    base = 2, text.remove_prefix(2);
  else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    base = 16, text.remove_prefix(2);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up, so "15a" is refused; so are a sign and a number too large for
  // 64 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Json ExpectedValue(const std::string& name, std::string_view text, const std::string& where) {
  if (name == "result") {
    if (text == "finished" || text == "limit") return std::string(text);
    throw ExpectationError(where + ": result is finished or limit, not '" + std::string(text) +
                           "'");
  }
  const auto number = WholeNumber(text);
  if (!number)
    throw ExpectationError(where + ": " + name +
                           " takes a whole number (decimal, 0b... or 0x...), not '" +
                           std::string(text) + "'");
  return *number;
}

std::string ReadTextFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text).ok()) throw ExpectationError(path + ": cannot be read");
  return text;
}

template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    each(++number, line);
  }
}

}  // namespace

const std::vector<std::string>& ExpectationNames() {
  static const std::vector<std::string> names = MakeNames();
  return names;
}

void Expectations::Add(std::string_view text, const std::string& where, bool allowStart) {
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
      throw ExpectationError(where + ": '" + word + "' is not NAME=VALUE");
    const std::string_view name = std::string_view(word).substr(0, eq);
    const std::string_view value = std::string_view(word).substr(eq + 1);
    // Tested before CanonicalName, because "start" is not a listed name; with allowStart false it
    // is refused there as unknown.
    if (allowStart && SameIgnoringCase(name, "start")) {
      const auto address = WholeNumber(value);
      if (!address || *address > 15)
        throw ExpectationError(where + ": start is an address 0 to 15, not '" + std::string(value) +
                               "'");
      start = static_cast<int>(*address);
      continue;
    }
    const std::string canonical = CanonicalName(name, where);
    Json expected = ExpectedValue(canonical, value, where);
    // Dropping the older check keeps one per name, which lets Expects stop at its first match.
    // "R2=1 Q=0 r2=3" leaves Q=0, then R2=3.
    std::erase_if(checks, [&](const Expectation& e) { return e.name == canonical; });
    checks.push_back({canonical, std::move(expected)});
  }
}

bool Expectations::Expects(std::string_view name, const Json& value) const {
  for (const Expectation& e : checks)
    if (e.name == name) return e.value == value;
  return false;
}

void AddExpectationFile(Expectations& e, const std::string& path) {
  ForEachLine(ReadTextFile(path), [&](int number, std::string line) {
    // Without a '#', find gives npos and substr keeps the whole line. A line that is all comment
    // becomes empty and adds nothing.
    line = line.substr(0, line.find('#'));
    e.Add(line, path + ":" + std::to_string(number), true);
  });
}

void AddListingExpectations(Expectations& e, const std::string& path) {
  bool found = false;
  ForEachLine(ReadTextFile(path), [&](int number, const std::string& line) {
    const size_t semicolon = line.find_first_not_of(" \t");
    // Only a line whose first non-blank character is ';' counts; a comment after a
    // microinstruction is passed over.
    if (semicolon == std::string::npos || line[semicolon] != ';') return;
    const size_t word = line.find_first_not_of(" \t", semicolon + 1);
    if (word == std::string::npos || line.compare(word, 7, "expect:") != 0) return;
    found = true;
    // The 7 is the length of "expect:", matched just above, so the cut cannot pass the end of the
    // line. In "; expect: R2=15" word is 2 and the rest starts at 9.
    e.Add(std::string_view(line).substr(word + 7), path + ":" + std::to_string(number), true);
  });
  if (!found) throw ExpectationError(path + ": no '; expect:' line");
}

Json ActualValue(const Json& resultLine, std::string_view name) {
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const Json& group = resultLine.at(std::string(name.substr(0, dot)));
    return group.at(std::string(name.substr(dot + 1)));
  }
  // "R2" becomes element 2 of the array "R". The digit test keeps any other name that merely
  // begins with R out of this branch.
  for (const char* array : {"AddressStack", "R"}) {
    const std::string_view prefix = array;
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
      return resultLine.at(array).at(std::stoul(std::string(name.substr(prefix.size()))));
  }
  return resultLine.at(std::string(name));
}

}  // namespace k1804
