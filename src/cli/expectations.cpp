/*
 * Turns expected values written as text into checks on the final state of a run. A checkable name
 * stands for a key, its index in one table built on first use; parsing finds the key, and the same
 * key later selects how the value is read from the machine. Values arrive as NAME=VALUE text, from
 * the "; expect:" lines of a listing or from an expectations file read line by line, and they all
 * pass through Expectations::Add and Put, which keep one check per key. Malformed text throws
 * ExpectationError with a message that begins with its place. Conditions that depend on the whole
 * expectations file are tested after its last line.
 */
#include "cli/expectations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <sstream>

#include "listing/listing.h"
#include "machine/microinstruction.h"
#include "file_services/whole_file.h"

namespace k1804 {
namespace {

using Json = nlohmann::json;

// How a name of ExpectationNames() is read from the machine after a run.
struct KeyReader {
  enum class Kind : uint8_t {
    Result,
    Cycles,
    MicroCounter,
    StopAddress,
    Byte,
    Register,
    Latch,
    Stack
  };
  Kind kind;
  // Set only for Kind::Byte, where it names the member to read; index serves Register, Latch and
  // Stack instead.
  uint8_t MachineState::*byte = nullptr;
  int index = 0;
};

// Two parallel vectors: the key of a name is its position in both. Entries go in through Add so
// that names[k] and readers[k] stay a pair.
struct NameTable {
  std::vector<std::string> names;
  std::vector<KeyReader> readers;
  void Add(std::string name, KeyReader reader) {
    names.push_back(std::move(name));
    readers.push_back(reader);
  }
};

// The keys of run's final line, each register, latch bit and stack slot a
// name of its own; the path marks are not checked.
NameTable MakeNames() {
  using Kind = KeyReader::Kind;
  // The order of the Add calls fixes the keys, and compare's NAME-NAME ranges run over that order.
  // Moving an entry therefore changes which names a range covers, though single names still
  // resolve.
  NameTable t;
  t.Add("result", {Kind::Result});
  t.Add("cycles", {Kind::Cycles});
  t.Add("MicroCounter", {Kind::MicroCounter});
  t.Add("StopAddress", {Kind::StopAddress});
  const std::string_view latchBits[] = {"Z", "F3", "OVR", "CY"};  // the order of LatchIndex
  for (const StateField& field : kStateFields) {
    const std::string name(field.name);
    switch (field.kind) {
      case StateFieldKind::Byte: t.Add(name, {Kind::Byte, field.byte}); break;
      case StateFieldKind::RegisterFile:
        // The bound comes from the cell array's own type, so the names follow its size and each
        // reader's index stays within it.
        for (int r = 0; r < int{std::tuple_size_v<RegisterFileCells>}; ++r)
          t.Add(name + std::to_string(r), {Kind::Register, nullptr, r});
        break;
      case StateFieldKind::StatusLatch:
        // b is both the position in latchBits and the index FinalValue uses on StatusLatch, so the
        // name ending in ".OVR" reads StatusLatch[2].
        for (int b = 0; b < 4; ++b)
          t.Add(name + "." + std::string(latchBits[b]), {Kind::Latch, nullptr, b});
        break;
      case StateFieldKind::AddressStack:
        for (int s = 0; s < int{std::tuple_size_v<AddressStackCells>}; ++s)
          t.Add(name + std::to_string(s), {Kind::Stack, nullptr, s});
        break;
      case StateFieldKind::PathMarks: break;
    }
  }
  return t;
}

const NameTable& Names() {
  // Built once, on the first call; the references handed out stay valid because the table is never
  // changed afterwards.
  static const NameTable table = MakeNames();
  return table;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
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
int KeyNamed(std::string_view name, const std::string& where) {
  // The throwing form of ExpectationKey, for text a user wrote. "start" has no key, so a caller
  // that accepts it must handle it before coming here, as Expectations::Add does.
  const int key = ExpectationKey(name);
  if (key >= 0) return key;
  throw ExpectationError(where + ": unknown name '" + std::string(name) + "'; the names are " +
                         AllNames() + " (and start in a file)");
}

// Carries the value twice, as JSON and as a number. For result the number is 0 for finished and 1
// for limit, the same coding FinalValue returns; the two must change together or a parsed result
// would no longer equal a measured one.
Expectation MakeExpectation(int key, std::string_view text, const std::string& where) {
  const std::string& name = ExpectationNames()[static_cast<size_t>(key)];
  if (name == "result") {
    if (text == "finished" || text == "limit")
      return {name, std::string(text), key, text == "limit" ? 1u : 0u};
    throw ExpectationError(where + ": result is finished or limit, not '" + std::string(text) +
                           "'");
  }
  const auto number = WholeNumber(text);
  if (!number)
    throw ExpectationError(where + ": " + name +
                           " takes a whole number (decimal, 0b... or 0x...), not '" +
                           std::string(text) + "'");
  return {name, *number, key, *number};
}

std::string ReadTextFile(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text).ok()) throw ExpectationError(path + ": cannot be read");
  return text;
}

// Calls each with line numbers from 1, which the error messages quote. A last line without a line
// end is still delivered, and an empty text gives no call at all.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // getline cuts only at \n, so a file with Windows line ends would otherwise leave \r on the
    // last word of each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 0 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // an editor's BOM
    each(++number, line);
  }
}

// ---- the lines of an expectations file ----

// The words of a line up to a "#" outside quotes; a quoted part ("CJ CY")
// belongs to its word, quotes kept.
std::vector<std::string> LineWords(std::string_view line, const std::string& where) {
  // A "#" ends the line even in the middle of a word, and blanks inside quotes do not split. The
  // line: uses BR="CJ CY" # note, gives two words, the second still with its quotes, since the
  // listing reader gets it as written.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : line) {
    if (!quoted && c == '#') break;
    if (!quoted && (c == ' ' || c == '\t')) {
      // The clear is needed because a moved-from string has an unspecified value; without it the
      // next word could begin with leftovers.
      if (inWord) words.push_back(std::move(word)), word.clear(), inWord = false;
      continue;
    }
    if (c == '"') quoted = !quoted;
    word += c;
    inWord = true;
  }
  // An open quote would have swallowed the rest of the line, comment included, so it is reported
  // rather than guessed at.
  if (quoted) throw ExpectationError(where + ": a quote is not closed");
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Puts one blank between words, whatever separated them in the file; blanks within a quoted part
// survive because LineWords kept them in the word.
std::string Joined(const std::vector<std::string>& words, size_t from) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

std::string Unquoted(std::string text) {
  std::erase(text, '"');
  return text;
}

uint8_t InputValue(const std::string& word, const std::string& where) {
  const auto value = WholeNumber(word);
  // The range is tested on the 64-bit value before the narrowing: 256 cast first would turn into 0
  // and pass.
  if (!value || *value > 15)
    throw ExpectationError(where + ": an input's value is 0 to 15, not '" + word + "'");
  return static_cast<uint8_t>(*value);
}

// Upper-casing the whole word lets r, d@ and ext be written in any case, and WholeNumber takes the
// upper-case prefixes too: "r0xa" becomes "R0XA", whose digits "0XA" give register 10. An index
// above 15 yields no number, so the word falls through to the error at the end.
CaseInput ParseInput(const std::string& word, const std::string& where) {
  std::string upper = word;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto number = [&](std::string_view digits) -> std::optional<int> {
    const auto n = WholeNumber(digits);
    if (!n || *n > 15 || digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])))
      return std::nullopt;
    return static_cast<int>(*n);
  };
  // Q and EXT have no index of their own; the fixed 0 lets Inputs detect a repeat by comparing
  // kind and index alone.
  if (upper == "Q") return {InputKind::Q, 0};
  if (upper == "EXT") return {InputKind::External, 0};
  if (upper.starts_with("D@"))
    if (const auto row = number(std::string_view(upper).substr(2)))
      return {InputKind::DField, *row};
  if (upper.size() > 1 && upper[0] == 'R')
    if (const auto r = number(std::string_view(upper).substr(1))) return {InputKind::Register, *r};
  throw ExpectationError(where + ": unknown input '" + word +
                         "'; the inputs are D@0 to D@15 (the D field of a row), R0 to R15, Q and "
                         "EXT");
}

// compare's names, with NAME-NAME for the names between two of the list.
void ParseCompare(const std::vector<std::string>& words, const std::string& where,
                  std::vector<int>& keys) {
  // Keys are appended in the order first named and without repeats, also across several compare
  // lines, since they share the one vector.
  if (words.size() < 2) throw ExpectationError(where + ": compare names at least one key");
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    int first, last;
    const size_t dash = word.find('-');
    // Only a dash with text on both sides makes a range; otherwise the whole word is looked up as
    // a name. "cycles-StopAddress" becomes keys 1 to 3: cycles, MicroCounter and StopAddress.
    if (dash != std::string::npos && dash > 0 && dash + 1 < word.size()) {
      first = KeyNamed(std::string_view(word).substr(0, dash), where);
      last = KeyNamed(std::string_view(word).substr(dash + 1), where);
      if (last < first)
        throw ExpectationError(std::string(where).append(": '").append(word).append(
                                   "' runs backwards; the names are ") +
                               AllNames());
    } else {
      first = last = KeyNamed(word, where);
    }
    for (int k = first; k <= last; ++k)
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
}

// The field's value in a word, as the machine decodes it (M: M1 then M0).
int DecodedFieldValue(const MicroWord& word, const FieldText& f) {
  // A second part of width 0 means the field lies in one group of cells. Otherwise the first part
  // weighs 2 and the second 1, so parts 1 and 0 decode to 2.
  if (f.second.width == 0) return DecodeField(word, f.cells);
  return static_cast<uint8_t>(2 * DecodeField(word, f.cells) + DecodeField(word, f.second));
}

// FIELD=VALUE, the value as k1804 dis writes it or a number: read by the
// listing reader itself, so that every spelling asm takes is taken here.
FieldRequirement ParseRequirement(bool uses, const std::string& word, const std::string& where) {
  const std::string kind = uses ? "uses" : "avoids";
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
    throw ExpectationError(where + ": " + kind + " takes FIELD=VALUE (e.g. CA=JV), not '" + word +
                           "'");
  const std::string name = word.substr(0, eq);
  // The all-zero word serves only to get the field names and their cells; the position in this
  // list is the field number stored in the requirement.
  const std::vector<FieldText> layout = FieldTexts(MicroWord{});
  int field = -1;
  for (size_t i = 0; i < layout.size(); ++i)
    if (SameIgnoringCase(layout[i].text.substr(0, layout[i].text.find('=')), name))
      field = static_cast<int>(i);
  if (field < 0)
    throw ExpectationError(where + ": unknown field '" + name +
                           "'; the fields are IS IF C0 ID M A B D CA BR");
  const AssembledListing listing = AssembleListing(word);
  // The word is assembled as a listing of its own and must fill exactly one address, so text that
  // yields no row or several is refused even when the reader reports no error.
  if (!listing.errors.empty() || listing.addressCount != 1)
    throw ExpectationError(where + ": '" + word + "' is not a value of " + name +
                           (listing.errors.empty() ? "" : ": " + listing.errors[0].message));
  const MicroWord& assembled = listing.memory[0];
  FieldRequirement r;
  r.uses = uses;
  r.field = field;
  r.code = DecodedFieldValue(assembled, layout[static_cast<size_t>(field)]);
  // The text is written back from the assembled word, so a value given as a number and the same
  // value given by name end up with the same text.
  r.text = FieldTexts(assembled)[static_cast<size_t>(field)].text;
  return r;
}

// rows<=N or cycles<=N, blanks around "<=" allowed.
bool ParseBound(const std::vector<std::string>& words, std::string_view keyword,
                const std::string& where, std::optional<uint64_t>& bound) {
  // Joining the words without blanks makes "rows <= 12" and "rows<=12" the same text. False means
  // only that the line is not this bound, with bound left alone, so the caller can try the next
  // keyword; a recognised bound with a bad number throws. A later line replaces an earlier bound.
  std::string text;
  for (const std::string& w : words) text += w;
  const std::string prefix = std::string(keyword) + "<=";
  if (!SameIgnoringCase(text.substr(0, prefix.size()), prefix)) return false;
  const auto n = WholeNumber(std::string_view(text).substr(prefix.size()));
  if (!n) throw ExpectationError(where + ": " + prefix + " takes a whole number");
  bound = *n;
  return true;
}

// Fills the file it refers to, one line at a time, so that file must outlive the reader. The only
// order it demands is that the inputs line precedes case and random; the other lines may stand
// anywhere.
struct FileReader {
  ExpectationFile& file;
  bool inputsGiven = false;

  void Line(int number, const std::string& line) {
    const std::string where = file.Where(number);
    const std::vector<std::string> words = LineWords(line, where);
    if (words.empty()) return;
    // Only this copy is lowered, for comparing keywords; words keeps the user's spelling for the
    // messages and for the parsers that follow.
    std::string first = words[0];
    for (char& c : first) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (first == "inputs") return Inputs(words, where);
    if (first == "case") return Case(words, number, where);
    if (first == "random") return Random(words, number, where);
    if (first == "seed") return Seed(words, where);
    if (first == "reference") return Reference(words, number, where);
    if (first == "compare") return ParseCompare(words, where, file.compare);
    if (first == "uses" || first == "avoids") return Requirements(first == "uses", words, where);
    // The bounds must be tried before the test for "=": "rows<=5" contains one and would otherwise
    // be read as a NAME=VALUE word with the name "rows<".
    if (ParseBound(words, "rows", where, file.maxRows)) return;
    if (ParseBound(words, "cycles", where, file.maxCycles)) return;
    if (words[0].find('=') == std::string::npos)
      throw ExpectationError(where + ": unknown word '" + words[0] +
                             "'; a line holds NAME=VALUE words or begins with inputs, case, "
                             "random, seed, reference, compare, uses, avoids, rows<= or cycles<=");
    // Values on a line of their own belong to the file as a whole, and here start is allowed; a
    // case's values after "->" may not set it.
    file.values.Add(Joined(words, 0), where, true);
  }

  void Inputs(const std::vector<std::string>& words, const std::string& where) {
    if (inputsGiven) throw ExpectationError(where + ": inputs given twice");
    if (!file.cases.empty()) throw ExpectationError(where + ": inputs come before the cases");
    if (words.size() < 2) throw ExpectationError(where + ": inputs names at least one input");
    for (size_t i = 1; i < words.size(); ++i) {
      const CaseInput input = ParseInput(words[i], where);
      // Compares the parsed input, not its spelling, so "R1" and "r0x1" count as the same one.
      for (const CaseInput& known : file.inputs)
        if (known.kind == input.kind && known.index == input.index)
          throw ExpectationError(where + ": input " + InputName(input) + " given twice");
      file.inputs.push_back(input);
    }
    inputsGiven = true;
  }

  // Values match the inputs by position. With two inputs, "case 3 5 -> cycles=8" stops the loop at
  // the arrow with values 3 and 5, and the rest goes to Expectations::Add. The arrow must stand as
  // a word of its own, with blanks around it.
  void Case(const std::vector<std::string>& words, int number, const std::string& where) {
    if (!inputsGiven) throw ExpectationError(where + ": a case needs an inputs line before it");
    ExplicitCase c;
    c.line = number;
    size_t i = 1;
    for (; i < words.size() && words[i] != "->"; ++i)
      c.values.push_back(InputValue(words[i], where));
    if (c.values.size() != file.inputs.size())
      throw ExpectationError(where + ": the case gives " + std::to_string(c.values.size()) +
                             " values for " + std::to_string(file.inputs.size()) + " inputs");
    // Without an arrow hasExpected keeps its default, and ReadExpectationFile later insists on a
    // reference for the case. That cannot be decided here, as the reference line may still follow.
    if (i < words.size()) {
      if (i + 1 == words.size()) throw ExpectationError(where + ": nothing after '->'");
      c.hasExpected = true;
      c.expected.Add(Joined(words, i + 1), where, false);
    }
    file.cases.push_back(std::move(c));
  }

  void Random(const std::vector<std::string>& words, int number, const std::string& where) {
    const auto k = words.size() == 2 ? WholeNumber(words[1]) : std::nullopt;
    if (!k || *k < 1 || *k > 100000)
      throw ExpectationError(where + ": random takes a number of cases, 1 to 100000");
    if (!inputsGiven) throw ExpectationError(where + ": random needs an inputs line before it");
    // Several random lines add up, and the limit applies to each line: "random 10" and "random 20"
    // give 30 cases. The first line's number is kept for the error about a missing reference; 0
    // can mean "none yet" because lines count from 1.
    file.randomCount += *k;
    if (!file.randomLine) file.randomLine = number;
  }

  void Seed(const std::vector<std::string>& words, const std::string& where) {
    const auto n = words.size() == 2 ? WholeNumber(words[1]) : std::nullopt;
    if (!n) throw ExpectationError(where + ": seed takes a whole number");
    // A later seed line replaces an earlier one, unlike inputs and reference, which refuse a
    // second.
    file.seed = *n;
  }

  void Reference(const std::vector<std::string>& words, int number, const std::string& where) {
    if (!file.reference.empty()) throw ExpectationError(where + ": reference given twice");
    if (words.size() < 2) throw ExpectationError(where + ": reference names a file");
    // The words are joined again so that a path with blanks works even unquoted; quotes are needed
    // only to keep several blanks in a row or a "#".
    const std::filesystem::path named = Unquoted(Joined(words, 1));
    // A relative path is taken from the folder of the expectations file, not from the current
    // directory: "ref.k04" named in labs/sum.txt means labs/ref.k04.
    file.reference = named.is_absolute()
                         ? named.string()
                         : (std::filesystem::path(file.path).parent_path() / named).string();
    file.referenceLine = number;
  }

  void Requirements(bool uses, const std::vector<std::string>& words, const std::string& where) {
    if (words.size() < 2)
      throw ExpectationError(where + ": " + words[0] + " takes FIELD=VALUE (e.g. CA=JV)");
    // Each word is a requirement of its own, and further uses and avoids lines add to the same
    // list.
    for (size_t i = 1; i < words.size(); ++i)
      file.requirements.push_back(ParseRequirement(uses, words[i], where));
  }
};

}  // namespace

// Reads "0b101" as 5, "0x1F" as 31 and "010" as decimal 10. A prefix counts only when something
// follows it, so "0x" alone is read as decimal and fails at the x.
std::optional<uint64_t> WholeNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B'))
    base = 2, text.remove_prefix(2);
  else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    base = 16, text.remove_prefix(2);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use, so the end must be compared to refuse
  // "12a". Signs and blanks fail as well, and a number beyond 64 bits is reported through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const std::vector<std::string>& ExpectationNames() { return Names().names; }

// Returns -1 for an unknown name, so the result must be tested before it is used as an index;
// FinalValue and ExpectationOf do not test it.
int ExpectationKey(std::string_view name) {
  const std::vector<std::string>& names = ExpectationNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (SameIgnoringCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

// The key must come from the name table and run.machine must point to a machine, as neither is
// checked. Every value is widened to 64 bits so that all keys compare the same way.
uint64_t FinalValue(int key, const RunFinal& run) {
  using Kind = KeyReader::Kind;
  const KeyReader& r = Names().readers[static_cast<size_t>(key)];
  const MachineState& m = *run.machine;
  switch (r.kind) {
    case Kind::Result: return run.finished ? 0 : 1;
    case Kind::Cycles: return run.cycles;
    case Kind::MicroCounter: return m.MicroCounter;
    case Kind::StopAddress: return m.StopAddress;
    case Kind::Byte: return m.*(r.byte);
    case Kind::Register: return m.RegisterFile[static_cast<size_t>(r.index)];
    case Kind::Latch: return m.StatusLatch[static_cast<size_t>(r.index)];
    case Kind::Stack: return m.AddressStack[static_cast<size_t>(r.index)];
  }
  // Not reached by any Kind, as each one returns in the switch; it gives the function a value on
  // every path.
  return 0;
}

// Gives result as its word and the other keys as numbers, the same JSON forms MakeExpectation
// builds from text.
Json FinalJson(int key, const RunFinal& run) {
  const uint64_t value = FinalValue(key, run);
  if (Names().readers[static_cast<size_t>(key)].kind == KeyReader::Kind::Result)
    return value ? "limit" : "finished";
  return value;
}

// Makes a measured value into an expectation, so that what one run ended with can be demanded of
// another; it has the same shape as one parsed from text.
Expectation ExpectationOf(int key, const RunFinal& run) {
  return {ExpectationNames()[static_cast<size_t>(key)], FinalJson(key, run), key,
          FinalValue(key, run)};
}

// Splits at white space, so a value cannot contain blanks. Words take effect one by one: when a
// bad one throws, those before it have already been put.
void Expectations::Add(std::string_view text, const std::string& where, bool allowStart) {
  std::istringstream words{std::string(text)};
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size())
      throw ExpectationError(
          std::string(where).append(": '").append(word).append("' is not NAME=VALUE"));
    const std::string_view name = std::string_view(word).substr(0, eq);
    const std::string_view value = std::string_view(word).substr(eq + 1);
    // start sets where a run begins and is no check, so it goes into its own member. When it is
    // not allowed, the word goes on to KeyNamed, which throws because the table has no such name.
    if (allowStart && SameIgnoringCase(name, "start")) {
      const auto address = WholeNumber(value);
      if (!address || *address > 15)
        throw ExpectationError(where + ": start is an address 0 to 15, not '" + std::string(value) +
                               "'");
      start = static_cast<int>(*address);
      continue;
    }
    Put(MakeExpectation(KeyNamed(name, where), value, where));
  }
}

void Expectations::Put(Expectation e) {
  // The last value given for a key wins and moves to the end: "cycles=5 result=finished cycles=7"
  // leaves result=finished, then cycles=7.
  std::erase_if(checks, [&](const Expectation& c) { return c.key == e.key; });
  checks.push_back(std::move(e));
}

void AddListingExpectations(Expectations& e, const std::string& path) {
  bool found = false;
  // Counts only a line whose first non-blank character is ";", so a comment after an instruction
  // is ignored. "expect:" must be in lower case, with or without blanks before it, and its 7
  // characters are skipped to reach the values. Several such lines add up.
  ForEachLine(ReadTextFile(path), [&](int number, const std::string& line) {
    const size_t semicolon = line.find_first_not_of(" \t");
    if (semicolon == std::string::npos || line[semicolon] != ';') return;
    const size_t word = line.find_first_not_of(" \t", semicolon + 1);
    if (word == std::string::npos || line.compare(word, 7, "expect:") != 0) return;
    found = true;
    e.Add(std::string_view(line).substr(word + 7), path + ":" + std::to_string(number), true);
  });
  if (!found) throw ExpectationError(path + ": no '; expect:' line");
}

// Finds a table name in the JSON of a result line, where latch bits sit in an object and registers
// and stack slots in arrays: "AddressStack2" is element 2 of "AddressStack". The lookup is
// case-sensitive, so the name must be spelled as in the table; a missing key makes at() throw.
Json ActualValue(const Json& resultLine, std::string_view name) {
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const Json& group = resultLine.at(std::string(name.substr(0, dot)));
    return group.at(std::string(name.substr(dot + 1)));
  }
  for (const char* array : {"AddressStack", "R"}) {
    const std::string_view prefix = array;
    // The digit after the prefix is required so that another name that merely begins with R is not
    // taken for a register.
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
        std::isdigit(static_cast<unsigned char>(name[prefix.size()])))
      return resultLine.at(array).at(std::stoul(std::string(name.substr(prefix.size()))));
  }
  return resultLine.at(std::string(name));
}

// Writes an input in the spelling ParseInput accepts, with the index in decimal.
std::string InputName(const CaseInput& input) {
  switch (input.kind) {
    case InputKind::DField: return "D@" + std::to_string(input.index);
    case InputKind::Register: return "R" + std::to_string(input.index);
    case InputKind::Q: return "Q";
    case InputKind::External: break;
  }
  return "EXT";
}

ExpectationFile ReadExpectationFile(const std::string& path) {
  ExpectationFile file;
  file.path = path;
  FileReader reader{file};
  ForEachLine(ReadTextFile(path),
              [&](int number, const std::string& line) { reader.Line(number, line); });
  // These two tests wait for the end of the file because the reference line may come after the
  // cases. The error still points to the line of the case or of the first random.
  for (const ExplicitCase& c : file.cases)
    if (!c.hasExpected && file.reference.empty())
      throw ExpectationError(file.Where(c.line) +
                             ": a case without '->' takes its values from a reference, and the "
                             "file names none");
  if (file.randomCount && file.reference.empty())
    throw ExpectationError(file.Where(file.randomLine) +
                           ": random cases take their values from a reference, and the file "
                           "names none");
  return file;
}

}  // namespace k1804
