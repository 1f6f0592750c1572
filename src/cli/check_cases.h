#pragma once
// The cases of `k1804 check`: what the expectations files ask for, made into
// one plan (random cases drawn, the reference run on every case that takes
// its values), and one case run on a loaded microprogram with the rows it
// executes watched.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/expectations.h"
#include "run/simulation.h"

namespace k1804 {

struct CheckCase {
  std::vector<CaseInput> inputs;
  std::vector<uint8_t> values;      // one per input
  std::vector<Expectation> expect;  // every key checked after this case's run
  std::string text;                 // "D@0=15 D@1=1"; empty for a case without inputs
};

struct CheckPlan {
  std::vector<CheckCase> cases;  // at least one
  bool countsCases = false;      // a file has case or random lines: a pass counts them
  std::vector<FieldRequirement> requirements;
  std::optional<uint64_t> maxRows, maxCycles;
  int start = 0;
  uint64_t cycleLimit = 100000;  // a run not stopped by then is unfinished
  // Nothing at all is checked: a file passes when its run stops.
  bool ChecksNothing() const;
};

struct PlanSources {
  std::vector<std::string> expectFiles;  // each read in turn
  std::string expectFrom;                // a listing's "; expect:" lines; empty: none
  std::vector<std::string> expect;       // --expect texts
  std::optional<uint64_t> seed;          // wins over the files' seed lines
  int start = -1;                        // -1: from a file's start=, else 0
  uint64_t cycleLimit = 100000;
};

// A fault of the sources throws ExpectationError, naming the file and line.
CheckPlan MakeCheckPlan(const PlanSources& sources);

// The inputs of a case put into a simulation prepared for its run (after the
// data reset, before the first cycle).
void ApplyInputs(Simulation& s, const CheckCase& c);

// The rows of the memory whose field holds the requirement's value (bit a for
// address a).
uint16_t RowsMatching(const MemoryWords& memory, const FieldRequirement& r);

struct CaseOutcome {
  bool finished = false;
  uint64_t cycles = 0;
  uint16_t executed = 0;  // of the watched rows, those that were executed
};

// Runs as `k1804 run` does (the batch engine, then the stop), at most
// maxCycles; the batch halts before each watched row not yet met, so that
// watching costs at most one halt per row.
CaseOutcome RunCase(Simulation& s, uint64_t maxCycles, uint16_t watched);

}  // namespace k1804
