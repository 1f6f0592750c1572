/*
 * Writes microprogram memory as text and assembles such text back. Both directions work from the
 * same tables, which tie a field's name to its cells and its codes to their names, so a name
 * changed there changes for printing and reading alike. In reading, AssembleListing cuts the text
 * into lines and passes each through LineReader, CheckCells and BuildWord, in that order, because
 * each step relies on what the one before has established. The first error ends the work on its
 * own line only, so one pass can report errors on several lines.
 */
#include "listing/listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace k1804 {
namespace {

// The position in the table is the code: "CONT" is 2 and "JST" is 7. Reordering the entries would
// change what a name assembles to; the tables below work the same way.
constexpr std::array<std::string_view, 16> kJumpCodes = {
    "CJ~Z",   "J",    "CONT", "JV",      "CJS~Z", "JS",    "RTN",    "JST",
    "LOOP~Z", "PUSH", "POP",  "LOOP~CY", "CJ Z",  "CJ F3", "CJ OVR", "CJ CY"};
constexpr std::array<std::string_view, 8> kSourcePairs = {"A Q", "A B", "0 Q", "0 B",
                                                          "0 A", "D A", "D Q", "D 0"};
constexpr std::array<std::string_view, 8> kFunctions = {"R+S+C0", "~R+S+C0", "R+~S+C0", "R|S",
                                                        "R&S",    "~R&S",    "R^S",     "~R^S"};
constexpr std::array<std::string_view, 8> kDestinations = {
    "Q=F", "NOP", "RB=F,Y=A", "RB=F", "RB=F/2,Q=Q/2", "RB=F/2", "RB=2F,Q=2Q", "RB=2F"};

// Other spellings a student may copy from the help pages (written without blanks).
struct Alias {
  std::string_view text;
  int code;
};
// Compared with input that is already normalized, so an entry must be in capitals and without
// blanks or it would never match. Aliases are for reading only: "RVS" is read as 3 and printed
// back as "R|S".
constexpr std::array<Alias, 8> kFunctionAliases = {{{"R+S+CO", 0},
                                                    {"~R+S+CO", 1},
                                                    {"R+~S+CO", 2},
                                                    {"RVS", 3},
                                                    {"RXORS", 6},
                                                    {"~RXORS", 7},
                                                    {"~(R^S)", 7},
                                                    {"~(RXORS)", 7}}};

// A Number field is printed and read as a number only; the other kinds are printed as a name from
// their table and read as either the name or the number.
enum class FieldKind { Number, JumpCode, SourcePair, Function, Destination };

// One named field of the word and how a listing prints it. In a split field, cells holds the
// higher bits and second the lower ones.
struct FieldSpec {
  std::string_view name;
  FieldKind kind;
  FieldLayout cells;   // for M: the M1 cell; the M0 cell is second
  FieldLayout second;  // width 0 unless the field is split (M)
  // Wide enough for the field's longest name with its quotes: IS="A Q" takes 8 characters. The
  // last field has 0, which leaves no blanks at the end of the line.
  int padding;         // width of "NAME=value" in a formatted line
};

// In the order of a formatted line: the operation first, then the next address.
constexpr std::array<FieldSpec, 10> kLineFields = {{
    {"IS", FieldKind::SourcePair, FieldIS, {0, 0}, 8},
    {"IF", FieldKind::Function, FieldIF, {0, 0}, 10},
    {"C0", FieldKind::Number, FieldC0, {0, 0}, 4},
    {"ID", FieldKind::Destination, FieldID, {0, 0}, 15},
    {"M", FieldKind::Number, FieldM1, FieldM0, 3},
    {"A", FieldKind::Number, FieldA, {0, 0}, 4},
    {"B", FieldKind::Number, FieldB, {0, 0}, 4},
    {"D", FieldKind::Number, FieldD, {0, 0}, 4},
    {"CA", FieldKind::JumpCode, FieldCA, {0, 0}, 11},
    {"BR", FieldKind::Number, FieldBR, {0, 0}, 0},
}};
// Accepted on input only: the two halves of M.
constexpr std::array<FieldSpec, 2> kExtraFields = {{
    {"M1", FieldKind::Number, FieldM1, {0, 0}, 0},
    {"M0", FieldKind::Number, FieldM0, {0, 0}, 0},
}};

int FieldWidthInBits(const FieldSpec& f) { return f.cells.width + f.second.width; }
// Both parts of a split field count: M has 1 + 1 bits, so its maximum is 4 - 1 = 3.
int FieldMaximum(const FieldSpec& f) { return (1 << FieldWidthInBits(f)) - 1; }

bool IsBitCell(int8_t cell) { return cell == 0 || cell == 1; }

// A second part of width 0 adds no cells to the loop, so fields that are not split need no case of
// their own.
bool FieldHasOddCells(const MicroWord& word, const FieldSpec& f) {
  for (FieldLayout part : {f.cells, f.second})
    for (int i = 0; i < part.width; ++i)
      if (!IsBitCell(word[part.first + i])) return true;
  return false;
}

// As the simulator decodes it: weighted sum of the signed cells, in 8 bits.
int DecodeListingField(const MicroWord& word, const FieldSpec& f) {
  if (f.second.width == 0) return DecodeField(word, f.cells);
  return static_cast<uint8_t>(2 * DecodeField(word, f.cells) + DecodeField(word, f.second));
}

// The high part gets the value shifted past the low part, and the low part gets the value whole:
// M=2 passes 1 for M1 and 2 (binary 10) for M0. This relies on EncodeField using only as many low
// bits as the layout is wide, and none for an empty second part.
void EncodeListingField(MicroWord& word, const FieldSpec& f, int value) {
  const auto bits = static_cast<unsigned>(value);
  EncodeField(word, f.cells, bits >> f.second.width);
  EncodeField(word, f.second, bits);
}

std::string_view CodeName(FieldKind kind, int code) {
  switch (kind) {
    case FieldKind::JumpCode: return JumpCodeName(code);
    case FieldKind::SourcePair: return SourcePairName(code);
    case FieldKind::Function: return FunctionName(code);
    case FieldKind::Destination: return DestinationName(code);
    case FieldKind::Number: break;
  }
  return {};
}

// An unquoted value ends at the first blank when it is read, so a name such as CJ Z must be
// printed in quotes to come back whole.
std::string QuotedIfSpaced(std::string_view text) {
  if (text.find(' ') == std::string_view::npos) return std::string(text);
  return "\"" + std::string(text) + "\"";
}

std::string FormatField(const MicroWord& word, const FieldSpec& f) {
  const int value = DecodeListingField(word, f);
  std::string text = std::string(f.name) + "=";
  // The "!" keeps a sum of odd cells from passing for an ordinary value, and FieldValue refuses a
  // value that begins with it. Returning here also means that the name tables are asked only about
  // codes made of 0 and 1 cells.
  if (FieldHasOddCells(word, f)) return text + "!" + std::to_string(value);
  if (f.kind == FieldKind::Number) return text + std::to_string(value);
  return text + QuotedIfSpaced(CodeName(f.kind, value));
}

// A cell of -1 prints as [-1], the form ReadCells takes; the brackets show where a longer cell
// begins and ends among the single digits.
std::string CellText(int8_t cell) {
  if (IsBitCell(cell)) return std::string(1, static_cast<char>('0' + cell));
  return "[" + std::to_string(cell) + "]";
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

// ---- reading ----

// Blanks inside a line of a listing (the line feed ends the line).
bool IsBlankInLine(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Makes case and blanks irrelevant in comparisons: "cj z" and "CJ Z" both become "CJZ". The cast
// to unsigned char is needed because toupper is undefined for most negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string Normalized(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!IsBlankInLine(c)) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Bytes outside printable ASCII are given by number, so that a message never quotes one byte of a
// longer UTF-8 character.
std::string Describe(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u >= 127) return "character code " + std::to_string(u);
  return std::string("'") + c + "'";
}

// A whole number, decimal or "0b" binary; -1 when the text is not one. Large
// numbers saturate, which is enough to call them out of range.
long ParseListingNumber(std::string_view text) {
  int base = 10;
  // The prefix needs a digit after it. "0B", which is the source pair "0 B" with its blank
  // removed, is therefore tried as decimal, gives -1 and goes on to the name lookup, while "0b101"
  // gives 5.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
    base = 2;
    text.remove_prefix(2);
  }
  if (text.empty()) return -1;
  long value = 0;
  for (char c : text) {
    const int digit = c - '0';
    if (!IsDigit(c) || digit >= base) return -1;
    value = std::min(value * base + digit, 1L << 30);
  }
  return value;
}

// The table names are normalized as well, since they keep the blanks they are printed with.
// Aliases are tried only after the function names themselves.
std::optional<int> LookUpCode(FieldKind kind, std::string_view text) {
  const std::string wanted = Normalized(text);
  const int count = kind == FieldKind::JumpCode ? 16 : 8;
  for (int code = 0; code < count; ++code)
    if (Normalized(CodeName(kind, code)) == wanted) return code;
  if (kind == FieldKind::Function)
    for (const Alias& alias : kFunctionAliases)
      if (alias.text == wanted) return alias.code;
  return std::nullopt;
}

std::string_view KindWords(FieldKind kind) {
  switch (kind) {
    case FieldKind::JumpCode: return "jump code";
    case FieldKind::SourcePair: return "source pair";
    case FieldKind::Function: return "ALU function";
    case FieldKind::Destination: return "destination";
    case FieldKind::Number: break;
  }
  return "value";
}

// The names a coded field takes, as a listing writes them, for error messages.
std::string CodeNames(FieldKind kind) {
  const int count = kind == FieldKind::JumpCode ? 16 : 8;
  std::string names;
  for (int code = 0; code < count; ++code)
    names += (code ? " " : "") + QuotedIfSpaced(CodeName(kind, code));
  return names;
}

std::string FieldNames() {
  std::string names;
  for (const FieldSpec& f : kLineFields) names += (names.empty() ? "" : " ") + std::string(f.name);
  for (const FieldSpec& f : kExtraFields) names += " " + std::string(f.name);
  return names;
}

// The result points into the constant tables, so a field has one address however it was typed, and
// BuildWord can recognise a repeated field by comparing pointers. The name without blanks and in
// capitals has to equal the table's entry exactly.
const FieldSpec* FindField(std::string_view name) {
  const std::string wanted = Normalized(name);
  for (const FieldSpec& f : kLineFields)
    if (f.name == wanted) return &f;
  for (const FieldSpec& f : kExtraFields)
    if (f.name == wanted) return &f;
  return nullptr;
}

// Catches M given together with M1 or M0, which are different entries sharing a cell.
bool FieldsOverlap(const FieldSpec& a, const FieldSpec& b) {
  auto covers = [](const FieldSpec& f, int cell) {
    for (FieldLayout part : {f.cells, f.second})
      if (cell >= part.first && cell < part.first + part.width) return true;
    return false;
  };
  for (int cell = 0; cell < kCellsPerWord; ++cell)
    if (covers(a, cell) && covers(b, cell)) return true;
  return false;
}

// Name and value keep a column each, so that an unknown name and a wrong value are both reported
// where they stand.
struct GivenField {
  std::string name;
  std::string value;  // without quotes
  int nameColumn = 0;
  int valueColumn = 0;
};

struct GivenCell {
  long value = 0;  // saturated: large numbers are only out of range
  int column = 0;
  std::string text;  // as typed, for a message
};

// What LineReader found in one line, not yet checked. The word stays all zeros until BuildWord
// fills it.
struct ParsedLine {
  bool hasContent = false;
  int firstColumn = 1;
  // Empty when the line has no address prefix; AssembleListing then uses the address after the
  // previous microinstruction's.
  std::optional<int> address;  // saturated as cell values are
  std::string addressText;     // as typed
  int addressColumn = 0;
  std::vector<GivenCell> cells;
  std::vector<GivenField> fields;
  MicroWord word{};
};

// Splits a line into address, cells and fields without judging whether they can be assembled. It
// keeps a view, so the text must outlive the reader. Columns count bytes from 1, so a letter of
// two UTF-8 bytes moves the column on by two.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(CodePart(line)) {}

  // Fills parsed; returns an error message and sets errorColumn on failure.
  std::optional<std::string> Read(ParsedLine& parsed, int& errorColumn) {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    // Set before anything can fail: AssembleListing skips lines without content, and an error on
    // such a line would be lost.
    parsed.hasContent = true;
    parsed.firstColumn = Column();
    ReadAddressPrefix(parsed);
    while (true) {
      SkipBlanks();
      if (AtEnd()) return std::nullopt;
      errorColumn = Column();
      // The first character decides what follows, since cells never begin with a letter and field
      // names always do. Cells and fields may therefore come in any order.
      const char c = line_[pos_];
      std::optional<std::string> error;
      if (c == '0' || c == '1' || c == '[')
        error = ReadCells(parsed, errorColumn);
      else if (IsLetter(c))
        error = ReadField(parsed, errorColumn);
      else
        error = "unexpected " + Describe(c);
      if (error) return error;
    }
  }

 private:
  // The line without its comment and line end.
  static std::string_view CodePart(std::string_view line) {
    // A ';' or '#' between quotes belongs to the value and starts no comment.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (!quoted && (line[i] == ';' || line[i] == '#')) return line.substr(0, i);
    }
    return line;
  }

  bool AtEnd() const { return pos_ >= line_.size(); }
  int Column() const { return static_cast<int>(pos_) + 1; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlankInLine(line_[pos_])) ++pos_;
  }

  // Looks ahead for the colon before moving pos_. "05 :" is an address, but "0101" without a colon
  // leaves pos_ where it was and is then read as cells.
  void ReadAddressPrefix(ParsedLine& parsed) {
    size_t end = pos_;
    while (end < line_.size() && IsDigit(line_[end])) ++end;
    size_t colon = end;
    while (colon < line_.size() && IsBlankInLine(line_[colon])) ++colon;
    if (end == pos_ || colon >= line_.size() || line_[colon] != ':') return;
    parsed.addressText = std::string(line_.substr(pos_, end - pos_));
    parsed.address = static_cast<int>(ParseListingNumber(parsed.addressText));
    parsed.addressColumn = Column();
    pos_ = colon + 1;
  }

  // Takes one run of cells up to the next blank and adds it to those already found, so eight
  // groups of four and one run of 32 give the same result.
  std::optional<std::string> ReadCells(ParsedLine& parsed, int& errorColumn) {
    while (!AtEnd() && !IsBlankInLine(line_[pos_])) {
      errorColumn = Column();
      const char c = line_[pos_];
      if (c == '0' || c == '1') {
        parsed.cells.push_back({c - '0', Column(), std::string(1, c)});
        ++pos_;
      } else if (c == '[') {
        const size_t close = line_.find(']', pos_);
        if (close == std::string_view::npos) return std::string("'[' without ']'");
        std::string_view inside = line_.substr(pos_ + 1, close - pos_ - 1);
        const bool negative = !inside.empty() && inside[0] == '-';
        if (negative || (!inside.empty() && inside[0] == '+')) inside.remove_prefix(1);
        // The digits are checked first because ParseListingNumber would also accept "0b" numbers,
        // which are not allowed in brackets. Empty brackets pass this check but still give -1, as
        // an empty number.
        const long magnitude = inside.find_first_not_of("0123456789") == std::string_view::npos
                                   ? ParseListingNumber(inside)
                                   : -1;
        if (magnitude < 0)
          return "'" + std::string(line_.substr(pos_, close - pos_ + 1)) + "' is not a cell value";
        // A value such as -1 is kept here although it cannot be assembled, so that CheckCells can
        // name the cell and its column.
        parsed.cells.push_back({negative ? -magnitude : magnitude, Column(),
                                std::string(line_.substr(pos_ + 1, close - pos_ - 1))});
        pos_ = close + 1;
      } else {
        return "unexpected " + Describe(c) + " among the cells";
      }
    }
    return std::nullopt;
  }

  // Only the first '=' separates name and value, so ID=RB=F,Y=A gives the value RB=F,Y=A. Without
  // quotes CA=CJ Z gives the value CJ, and Z is then taken for the next field's name.
  std::optional<std::string> ReadField(ParsedLine& parsed, int& errorColumn) {
    GivenField field;
    field.nameColumn = Column();
    const size_t start = pos_;
    while (!AtEnd() && (IsLetter(line_[pos_]) || IsDigit(line_[pos_]))) ++pos_;
    field.name = std::string(line_.substr(start, pos_ - start));
    SkipBlanks();
    errorColumn = Column();
    if (AtEnd() || line_[pos_] != '=') return "expected '=' after '" + field.name + "'";
    ++pos_;
    SkipBlanks();
    errorColumn = Column();
    field.valueColumn = Column();
    if (!AtEnd() && line_[pos_] == '"') {
      const size_t close = line_.find('"', pos_ + 1);
      if (close == std::string_view::npos) return std::string("'\"' without its closing '\"'");
      field.value = std::string(line_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      // Text joined to the closing quote, as in IS="A Q"B=1, is refused and does not start another
      // field.
      if (!AtEnd() && !IsBlankInLine(line_[pos_])) {
        errorColumn = Column();
        return "expected a blank after the closing '\"'";
      }
    } else {
      const size_t valueStart = pos_;
      while (!AtEnd() && !IsBlankInLine(line_[pos_])) ++pos_;
      field.value = std::string(line_.substr(valueStart, pos_ - valueStart));
    }
    // FieldValue looks at the value's first character without checking that there is one, so an
    // empty value has to stop here. A quoted value of nothing but blanks stops too.
    if (Normalized(field.value).empty()) return "missing value of " + field.name;
    parsed.fields.push_back(std::move(field));
    return std::nullopt;
  }

  std::string_view line_;
  size_t pos_ = 0;
};

std::string RefusedCells(const GivenCell& cell) {
  return "a cell holding " + cell.text + " cannot be assembled: only cells of 0 and 1 can";
}

// A line gives either no cells or a whole word of them. BuildWord depends on this check: it
// indexes all the cells and narrows their values to 8 bits without testing them.
std::optional<std::string> CheckCells(const ParsedLine& parsed, int& errorColumn) {
  if (parsed.cells.empty()) return std::nullopt;
  if (parsed.cells.size() != static_cast<size_t>(kCellsPerWord)) {
    errorColumn = parsed.cells.front().column;
    return "expected 32 cells, found " + std::to_string(parsed.cells.size());
  }
  for (const GivenCell& cell : parsed.cells) {
    if (cell.value != 0 && cell.value != 1) {
      errorColumn = cell.column;
      return RefusedCells(cell);
    }
  }
  return std::nullopt;
}

// The value of a field as written: a number or, for the coded fields, a name.
std::optional<std::string> FieldValue(const FieldSpec& f, const GivenField& given, int& value) {
  if (given.value[0] == '!')
    return std::string(f.name) + " is made of cells other than 0 and 1 ('" + given.value +
           "'): only cells of 0 and 1 can be assembled";
  // Numbers are tried first for the coded fields too, so CA=2 and CA=CONT give the same code. A
  // name yields -1 and falls through to the lookup.
  const long number = ParseListingNumber(Normalized(given.value));
  if (number >= 0) {
    if (number > FieldMaximum(f))
      return "value " + given.value + " is out of range for " + std::string(f.name) + " (0 to " +
             std::to_string(FieldMaximum(f)) + ")";
    value = static_cast<int>(number);
    return std::nullopt;
  }
  if (f.kind == FieldKind::Number)
    return std::string(f.name) + " takes a number from 0 to " + std::to_string(FieldMaximum(f)) +
           ", not '" + given.value + "'";
  const std::optional<int> code = LookUpCode(f.kind, given.value);
  if (!code)
    return "unknown " + std::string(KindWords(f.kind)) + " '" + given.value + "'; " +
           std::string(f.name) + " takes " + CodeNames(f.kind) + " or 0 to " +
           std::to_string(FieldMaximum(f));
  value = *code;
  return std::nullopt;
}

std::string ValueWords(const FieldSpec& f, int value) {
  if (f.kind == FieldKind::Number) return std::to_string(value);
  return std::string(CodeName(f.kind, value)) + " (" + std::to_string(value) + ")";
}

// Without cells the fields build the word, and fields not given stay 0, so a line with only an
// address assembles to a word of zeros. With cells, the cells are the word and the fields are
// merely compared with it; after changing a cell in a printed listing, its field must be changed
// or removed as well.
std::optional<std::string> BuildWord(ParsedLine& parsed, int& errorColumn) {
  const bool fromCells = !parsed.cells.empty();
  for (int i = 0; i < kCellsPerWord && fromCells; ++i)
    parsed.word[i] = static_cast<int8_t>(parsed.cells[i].value);
  std::vector<const FieldSpec*> seen;
  for (const GivenField& given : parsed.fields) {
    const FieldSpec* f = FindField(given.name);
    errorColumn = given.nameColumn;
    if (!f) return "unknown field '" + given.name + "'; the fields are " + FieldNames();
    // Refused before the value is used, because in a line without cells a later field would
    // overwrite an earlier one: M=3 followed by M0=0 would leave M at 2.
    for (const FieldSpec* earlier : seen) {
      if (earlier == f) return "field " + std::string(f->name) + " given twice";
      if (FieldsOverlap(*earlier, *f))
        return "field " + std::string(f->name) + " overlaps " + std::string(earlier->name) +
               " given before";
    }
    seen.push_back(f);
    errorColumn = given.valueColumn;
    int value = 0;
    if (auto error = FieldValue(*f, given, value)) return error;
    if (!fromCells) {
      EncodeListingField(parsed.word, *f, value);
    } else if (const int held = DecodeListingField(parsed.word, *f); held != value) {
      return std::string(f->name) + "=" + given.value + " does not match the cells, which hold " +
             ValueWords(*f, held);
    }
  }
  return std::nullopt;
}

}  // namespace

// A code outside the table gives an empty name, as in the three functions below, so callers may
// pass a number they have not checked.
std::string_view JumpCodeName(int ca) {
  return ca >= 0 && ca < 16 ? kJumpCodes[ca] : std::string_view{};
}
std::string_view SourcePairName(int is) {
  return is >= 0 && is < 8 ? kSourcePairs[is] : std::string_view{};
}
std::string_view FunctionName(int code) {
  return code >= 0 && code < 8 ? kFunctions[code] : std::string_view{};
}
std::string_view DestinationName(int id) {
  return id >= 0 && id < 8 ? kDestinations[id] : std::string_view{};
}

// The leading ';' makes the caption a comment to LineReader, so a printed listing can be read back
// with it in place.
std::string ListingCaption() { return ";   BR   CA   ID   IS   IF   A    B    D"; }

std::vector<FieldText> FieldTexts(const MicroWord& word) {
  std::vector<FieldText> texts;
  texts.reserve(kLineFields.size());
  for (const FieldSpec& f : kLineFields) texts.push_back({FormatField(word, f), f.cells, f.second});
  return texts;
}

std::string FormatListingLine(int address, const MicroWord& word) {
  std::string line = TwoDigits(address) + ":";
  for (int cell = 0; cell < kCellsPerWord; ++cell) {
    if (cell % 4 == 0) line += ' ';
    line += CellText(word[cell]);
  }
  // Each field puts a blank before itself, so this one makes the gap after the cells two blanks
  // wide.
  line += ' ';
  for (const FieldSpec& f : kLineFields) {
    std::string text = FormatField(word, f);
    // Only shorter texts are resized, since resize would cut off the end of a longer one.
    if (static_cast<int>(text.size()) < f.padding) text.resize(f.padding, ' ');
    line += ' ';
    line += text;
  }
  return line;
}

std::string FormatListing(const MemoryWords& memory, int addressCount) {
  std::string text = ListingCaption() + "\n";
  for (int a = 0; a < std::min(addressCount, kAddresses); ++a)
    text += FormatListingLine(a, memory[a]) + "\n";
  return text;
}

// Collects the words of the correct lines and one error for each wrong line. A line without an
// address follows the one before it, and a written address moves the count: after "05:" the next
// line is at 6.
AssembledListing AssembleListing(std::string_view text) {
  AssembledListing result;
  std::array<int, kAddresses> givenOnLine{};  // 0: not given yet
  int nextAddress = 0;
  int lineNumber = 0;
  // Microinstructions past address 15 are told once, with their number.
  size_t beyondError = 0;
  // With 19 microinstructions and no written addresses, the one at address 16 is reported and its
  // message ends in "and 2 more follow it".
  int beyondCount = 0;
  // Some editors begin a UTF-8 text with a byte order mark.
  size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view lineText = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;

    ParsedLine parsed;
    int column = 1;
    std::optional<std::string> error = LineReader(lineText).Read(parsed, column);
    // Blank and comment lines are counted as lines but take up no address.
    if (!parsed.hasContent) continue;
    const int address = parsed.address.value_or(nextAddress);
    // Moves on even when the line has an error, so that one bad line does not shift the addresses
    // of those after it.
    nextAddress = address + 1;
    // Both range tests must come before the lookup in givenOnLine, which has no entry for an
    // address of kAddresses or more. A line that has already failed skips all three tests and
    // keeps its first error.
    if (!error && parsed.address && address >= kAddresses) {
      column = parsed.addressColumn;
      error = "address " + parsed.addressText + " is out of range (0 to 15)";
    } else if (!error && address >= kAddresses) {
      if (++beyondCount > 1) continue;
      column = parsed.firstColumn;
      // The position this error will have once it is pushed below; its message is completed after
      // the last line, when the count is known.
      beyondError = result.errors.size();
      error = "more than 16 microinstructions: this one would be at address " +
              std::to_string(address);
    } else if (!error && givenOnLine[address] != 0) {
      column = parsed.address ? parsed.addressColumn : parsed.firstColumn;
      error = "address " + std::to_string(address) + " is already given on line " +
              std::to_string(givenOnLine[address]);
    }
    if (!error) error = CheckCells(parsed, column);
    if (!error) error = BuildWord(parsed, column);
    if (error) {
      result.errors.push_back({lineNumber, column, *error});
      continue;
    }
    // Reached only by a line without errors, so a failed line does not claim its address and a
    // later line may still give it. Line numbers begin at 1, which leaves 0 free to mean not
    // given.
    givenOnLine[address] = lineNumber;
    result.memory[address] = parsed.word;
    // One more than the highest address given, not the number of lines: lines for 3 and 7 alone
    // make it 8.
    result.addressCount = std::max(result.addressCount, address + 1);
  }
  if (beyondCount > 1)
    result.errors[beyondError].message += ", and " + std::to_string(beyondCount - 1) +
                                          " more follow it";
  return result;
}

std::string FormatListingError(std::string_view fileName, const ListingError& error) {
  return std::string(fileName) + ":" + std::to_string(error.line) + ":" +
         std::to_string(error.column) + ": " + error.message;
}

}  // namespace k1804
