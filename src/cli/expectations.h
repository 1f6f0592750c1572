#pragma once
// What `k1804 check` expects of a run: values of keys of run's final line,
// read from the command line, from an expectations file or from the
// "; expect:" lines of a listing; and, in an expectations file, the cases a
// program is run on, the reference that gives their values and the
// requirements on the technique (rows executed, rows in use, cycles).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine/machine_state.h"

namespace k1804 {

// A NAME=VALUE that cannot be read, or a file that holds none; the text says
// where and why.
struct ExpectationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Expectation {
  std::string name;      // as listed by ExpectationNames(): "R2", "StatusLatch.CY", "result"
  nlohmann::json value;  // a whole number, or a word for "result"
  int key = -1;          // the index of name in ExpectationNames()
  uint64_t number = 0;   // value as FinalValue gives it (result: 0 finished, 1 limit)
};

struct Expectations {
  std::vector<Expectation> checks;  // one per name, the last one given winning
  std::optional<int> start;         // from "start=ADDR" in a file
  // Adds every NAME=VALUE of text (blank-separated); where names the source in
  // messages ("--expect", "lab1.exp:3"). allowStart: "start=" is taken too.
  void Add(std::string_view text, const std::string& where, bool allowStart);
  // Adds (or replaces) one check.
  void Put(Expectation e);
};

// Every name a check may use, in the order of run's final line.
const std::vector<std::string>& ExpectationNames();
// The index of name (any case) in ExpectationNames(), or -1.
int ExpectationKey(std::string_view name);

// What a run ends with, as far as the checks read it.
struct RunFinal {
  bool finished = false;  // else the cycle limit was reached
  uint64_t cycles = 0;
  const MachineState* machine = nullptr;
};
// The value of key (an index into ExpectationNames()) after the run: result
// reads 0 for finished, 1 for limit. No JSON is made for it.
uint64_t FinalValue(int key, const RunFinal& run);
// The same as run's final line writes it (a word for result).
nlohmann::json FinalJson(int key, const RunFinal& run);
// An expectation of key with the value the run ended with.
Expectation ExpectationOf(int key, const RunFinal& run);

// The "; expect:" lines of a listing; none is an error.
void AddListingExpectations(Expectations& e, const std::string& path);

// The value a name stands for in run's final line (null if it holds none).
nlohmann::json ActualValue(const nlohmann::json& resultLine, std::string_view name);

// ---- the second form of an expectations file ----

// What a case sets before its run.
enum class InputKind { DField, Register, Q, External };
struct CaseInput {
  InputKind kind = InputKind::DField;
  int index = 0;  // the row of D@N, the register of RN
};
std::string InputName(const CaseInput& input);  // "D@0", "R3", "Q", "EXT"

// uses FIELD=VALUE / avoids FIELD=VALUE.
struct FieldRequirement {
  bool uses = true;  // else avoids
  int field = 0;     // in the order of FieldTexts: IS IF C0 ID M A B D CA BR
  int code = 0;      // the field's value as the machine decodes it
  std::string text;  // as k1804 dis writes it: CA="CJ CY"
};

struct ExplicitCase {
  std::vector<uint8_t> values;  // one per input
  bool hasExpected = false;     // "->" given; else the reference's values
  Expectations expected;
  int line = 0;
};

// One expectations file as written, before its random cases are drawn and
// its reference is run.
struct ExpectationFile {
  std::string path;
  Expectations values;  // the first-form lines: checked in every case of this file
  std::vector<CaseInput> inputs;
  std::vector<ExplicitCase> cases;
  uint64_t randomCount = 0;
  int randomLine = 0;
  std::optional<uint64_t> seed;
  std::string reference;  // resolved against the file's folder; empty: none
  int referenceLine = 0;
  std::vector<int> compare;  // keys; empty: R0-R15 Q result
  std::vector<FieldRequirement> requirements;
  std::optional<uint64_t> maxRows, maxCycles;

  std::string Where(int line) const { return path + ":" + std::to_string(line); }
  bool HasCases() const { return !cases.empty() || randomCount > 0; }
};

// Reads an expectations file of either form; a fault throws ExpectationError
// naming the file and line.
ExpectationFile ReadExpectationFile(const std::string& path);

// Decimal, 0b… or 0x…
std::optional<uint64_t> WholeNumber(std::string_view text);

}  // namespace k1804
