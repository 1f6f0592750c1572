/*
 * Turns the expectation sources into a plan and runs single cases of it. MakeCheckPlan first reads
 * every expectations file and settles the cycle limit, the command-line values and the start
 * address, because PlanBuilder runs the references with them while it adds each file's cases.
 * ApplyInputs and RunCase serve both the reference runs here and the checked files, so both are
 * driven the same way. Both change the Simulation they get, so each case needs its own copy of the
 * loaded one.
 */
#include "cli/check_cases.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "cli/batch_input.h"
#include "cli/run_command.h"
#include "listing/listing.h"
#include "machine/cycle.h"
#include "machine/k04_format.h"
#include "machine/microinstruction.h"
#include "run/run_rules.h"

namespace k1804 {
namespace {

// Built from an all-zero word, so only the cell positions and widths mean anything here, not the
// values. The static is initialised once even when several worker threads of the check get here
// through RowsMatching together.
const std::vector<FieldText>& FieldLayouts() {
  static const std::vector<FieldText> layouts = FieldTexts(MicroWord{});
  return layouts;
}

// A field in two parts is joined with the second part as its lowest bit: parts 5 and 1 give 2 * 5
// + 1 = 11. The factor 2 fits only a second part one bit wide.
int FieldValue(const MicroWord& word, int field) {
  const FieldText& f = FieldLayouts()[static_cast<size_t>(field)];
  if (f.second.width == 0) return DecodeField(word, f.cells);
  return static_cast<uint8_t>(2 * DecodeField(word, f.cells) + DecodeField(word, f.second));
}

std::string CaseText(const std::vector<CaseInput>& inputs, const std::vector<uint8_t>& values) {
  std::string text;
  for (size_t i = 0; i < inputs.size(); ++i)
    text += (i ? " " : "") + InputName(inputs[i]) + "=" + std::to_string(values[i]);
  return text;
}

// Only the path's characters are lowered, so the extension must be passed in lower case: ".k04"
// matches "A.K04", but ".K04" would match nothing.
bool HasExtension(const std::string& path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  for (size_t i = 0; i < extension.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - extension.size() + i])) !=
        extension[i])
      return false;
  return true;
}

// The reference loaded and prepared for its runs: a k04 file, or a listing
// assembled as `k1804 asm` does.
Simulation LoadReference(const ExpectationFile& file, int start) {
  const std::string where = file.Where(file.referenceLine) + ": reference " +
                            EscapeFileName(file.reference);
  InputFile input = ReadInputFile(file.reference, SpecialFiles::Refuse);
  if (!input.ok) throw ExpectationError(where + ": " + input.message);
  if (!HasExtension(file.reference, ".k04")) {
    const AssembledListing listing = AssembleListing(input.bytes);
    if (!listing.errors.empty())
      throw ExpectationError(where + ": " +
                             FormatListingError(EscapeFileName(file.reference), listing.errors[0]));
    // FormatK04 is given the last address, not the count: 5 addresses pass 4. A count of 0 has no
    // last address, so the bytes are left empty and PrepareRun judges them.
    input.bytes = listing.addressCount ? FormatK04(listing.memory, listing.addressCount - 1) : "";
  }
  PreparedRun run = PrepareRun(input, start);
  if (run.code != kBatchOk) throw ExpectationError(where + ": " + run.message);
  return run.simulation;
}

// Without a compare list, a reference is compared on all 18 keys.
std::vector<int> CompareKeys(const ExpectationFile& file) {
  if (!file.compare.empty()) return file.compare;
  std::vector<int> keys;
  keys.reserve(18);  // R0-R15, Q, result
  for (int r = 0; r < 16; ++r) keys.push_back(ExpectationKey("R" + std::to_string(r)));
  keys.push_back(ExpectationKey("Q"));
  keys.push_back(ExpectationKey("result"));
  return keys;
}

// The expected values of a case: the file's first-form lines, the case's own,
// then those of --expect-from and --expect (each later one winning for its
// key, as the last one given does in the first form).
std::vector<Expectation> Merged(const Expectations& global, const Expectations& file,
                                const std::vector<Expectation>& own) {
  Expectations all = file;
  for (const Expectation& e : own) all.Put(e);
  for (const Expectation& e : global.checks) all.Put(e);
  // A member of a local is not moved by a plain return; the explicit move saves copying the list.
  return std::move(all.checks);
}

// The global values, plan.start and plan.cycleLimit must be set before the first AddFile, which
// uses them at once. The sources are held by reference and must outlive the builder.
struct PlanBuilder {
  const PlanSources& sources;
  CheckPlan plan;
  Expectations global;

  void AddFile(const ExpectationFile& file) {
    for (const FieldRequirement& r : file.requirements) plan.requirements.push_back(r);
    // The strictest bound of all files holds: 12 in one and 10 in another give 10, in either
    // order.
    if (file.maxRows) plan.maxRows = std::min(plan.maxRows.value_or(*file.maxRows), *file.maxRows);
    if (file.maxCycles)
      plan.maxCycles = std::min(plan.maxCycles.value_or(*file.maxCycles), *file.maxCycles);
    if (!file.HasCases()) {
      // The first form: one case without inputs, when the file expects values.
      if (!file.values.checks.empty())
        plan.cases.push_back({{}, {}, Merged(global, file.values, {}), ""});
      return;
    }
    plan.countsCases = true;
    std::vector<std::vector<uint8_t>> drawn;
    // A new generator for each file keeps its draws independent of the other files. The standard
    // fixes this engine's output, so a seed gives the same cases on every platform. Values are
    // drawn case by case in input order, so adding an input changes the later draws.
    std::mt19937_64 random(sources.seed.value_or(file.seed.value_or(1)));
    for (uint64_t k = 0; k < file.randomCount; ++k) {
      std::vector<uint8_t> values;
      for (size_t i = 0; i < file.inputs.size(); ++i)
        values.push_back(static_cast<uint8_t>(random() >> 60));  // 0-15, each equally likely
      drawn.push_back(std::move(values));
    }
    std::optional<Simulation> reference;
    if (!file.reference.empty()) reference = LoadReference(file, plan.start);
    for (const ExplicitCase& c : file.cases) {
      CheckCase made{file.inputs, c.values, {}, CaseText(file.inputs, c.values)};
      made.expect = c.hasExpected
                        ? Merged(global, file.values, c.expected.checks)
                        : Merged(global, file.values, ReferenceValues(file, *reference, made));
      plan.cases.push_back(std::move(made));
    }
    for (std::vector<uint8_t>& values : drawn) {
      CheckCase made{file.inputs, std::move(values), {}, ""};
      // The values have been moved into the case by now, so the text is made from its own copy.
      made.text = CaseText(made.inputs, made.values);
      made.expect = Merged(global, file.values, ReferenceValues(file, *reference, made));
      plan.cases.push_back(std::move(made));
    }
  }

  // Works on a copy, so no case sees what an earlier one left behind. Nothing is watched, as only
  // the final state counts. The case's text must already be filled in, because the error for a
  // reference that does not stop quotes it; that error ends the whole plan.
  std::vector<Expectation> ReferenceValues(const ExpectationFile& file, const Simulation& loaded,
                                           const CheckCase& c) const {
    Simulation s = loaded;
    ApplyInputs(s, c);
    const CaseOutcome outcome = RunCase(s, plan.cycleLimit, 0);
    if (!outcome.finished)
      throw ExpectationError(file.Where(file.referenceLine) + ": reference " +
                             EscapeFileName(file.reference) + " does not stop within " +
                             std::to_string(plan.cycleLimit) + " cycles in case " + c.text);
    const RunFinal final{true, outcome.cycles, &s.machine};
    std::vector<Expectation> values;
    for (int key : CompareKeys(file)) values.push_back(ExpectationOf(key, final));
    return values;
  }
};

}  // namespace

// Having cases proves nothing, since MakeCheckPlan adds one even when no value is expected.
bool CheckPlan::ChecksNothing() const {
  if (!requirements.empty() || maxRows || maxCycles) return false;
  for (const CheckCase& c : cases)
    if (!c.expect.empty()) return false;
  return true;
}

CheckPlan MakeCheckPlan(const PlanSources& sources) {
  std::vector<ExpectationFile> files;
  for (const std::string& path : sources.expectFiles) files.push_back(ReadExpectationFile(path));
  PlanBuilder builder{sources, {}, {}};
  CheckPlan& plan = builder.plan;
  plan.cycleLimit = sources.cycleLimit;
  std::optional<int> fileStart;
  // The last file with a start address wins; a start in the global values replaces it, and
  // sources.start replaces both. With 2 and 5 in the files and 3 in the global values the run
  // starts at 3, but a sources.start of 0 still gives 0.
  for (const ExpectationFile& f : files)
    if (f.values.start) fileStart = f.values.start;
  if (!sources.expectFrom.empty()) AddListingExpectations(builder.global, sources.expectFrom);
  for (const std::string& text : sources.expect) builder.global.Add(text, "--expect", false);
  if (builder.global.start) fileStart = builder.global.start;
  plan.start = sources.start >= 0 ? sources.start : fileStart.value_or(0);
  for (const ExpectationFile& f : files) builder.AddFile(f);
  // Files that hold only bounds or requirements add no case, yet these are judged on a run, so one
  // case without inputs is needed.
  if (plan.cases.empty()) plan.cases.push_back({{}, {}, builder.global.checks, ""});
  return std::move(builder.plan);
}

void ApplyInputs(Simulation& s, const CheckCase& c) {
  bool rowsChanged = false;
  for (size_t i = 0; i < c.inputs.size(); ++i) {
    // The index is a control store address for a D field and a register number for a register.
    const CaseInput& input = c.inputs[i];
    const uint8_t value = c.values[i];
    switch (input.kind) {
      case InputKind::DField:
        EncodeField(s.store.ControlStore[static_cast<size_t>(input.index)], FieldD, value);
        rowsChanged = true;
        break;
      case InputKind::Register:
        s.machine.RegisterFile[static_cast<size_t>(input.index)] = value;
        break;
      case InputKind::Q: s.machine.Q = value; break;
      case InputKind::External: SetExternalAddress(s, value); break;
    }
  }
  // A D field set in a row of zeros puts that row in use.
  if (rowsChanged) FindLastUsedRow(s.store);
}

// Call it after ApplyInputs, which may change D fields. Matches at addresses 0 and 3 give 1 + 8 =
// 9.
uint16_t RowsMatching(const MemoryWords& memory, const FieldRequirement& r) {
  uint16_t rows = 0;
  for (int a = 0; a < kAddresses; ++a)
    if (FieldValue(memory[static_cast<size_t>(a)], r.field) == r.code) rows |= uint16_t(1u << a);
  return rows;
}

// Each pass runs up to the next watched row not yet met, marks it and goes on, so the following
// pass no longer halts there. With rows 1 and 2 watched (6), a halt before row 1 sets executed to
// 2 and leaves 4 to halt on. RunCycles takes the complement, the rows it may run through.
CaseOutcome RunCase(Simulation& s, uint64_t maxCycles, uint16_t watched) {
  CaseOutcome outcome;
  for (;;) {
    const uint16_t halts = watched & static_cast<uint16_t>(~outcome.executed);
    const CycleRun run = RunCycles(s.machine, s.pathMarks, s.store, maxCycles - outcome.cycles,
                                   static_cast<uint16_t>(~halts));
    outcome.cycles += run.cycles;
    if (run.pastEnd) {
      outcome.finished = true;
      break;
    }
    // Tested before the row is marked: with no cycles left, the row it halted at will not be
    // executed. It also keeps the remaining count passed to RunCycles from wrapping below zero.
    if (outcome.cycles >= maxCycles) break;
    // Halted before a watched row: it is executed next.
    outcome.executed |= static_cast<uint16_t>(1u << s.machine.MicroCounter);
  }
  // Reached by finished and unfinished runs alike, before the caller reads the machine's final
  // values.
  StopRun(s);
  return outcome;
}

}  // namespace k1804
