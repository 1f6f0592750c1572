#pragma once
// The engine of `k1804 run` and `k1804 check`: a microprogram executed without
// screen or keys, reported as JSON Lines.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "run/simulation.h"

namespace k1804 {

// After a full reset, puts the numbers of a k04 file's bytes into the memory
// the way the loader does. False when they hold an invalid number; cellsRead
// counts the numbers before it.
bool LoadBatchProgram(Simulation& s, std::string_view bytes, size_t& cellsRead);

// The start address as the external-address dialog sets it, then a fresh
// start as F6 makes it, the file counted as named.
void PrepareBatchRun(Simulation& s, int start);

struct BatchOutcome {
  bool finished = false;  // else the cycle limit was reached
  uint64_t cycles = 0;
  bool writeFailed = false;  // the trace stream refused a write; the run stopped there
};

// What a trace line holds: every key, or (after the first line, which holds
// every key) "cycle" and the keys whose value differs from the line before.
enum class TraceLines { Full, Changes };

// Cycles back to back as the automatic run control does, then the stop. With a
// trace stream, one JSON line per cycle goes to it (buffered, in large chunks),
// each beginning with head (e.g. `"file": "a.k04", `) when that is not empty.
BatchOutcome RunBatchCycles(Simulation& s, uint64_t maxCycles, std::ostream* trace,
                            std::string_view head = {}, TraceLines kind = TraceLines::Full);

// The JSON lines, each ended by a line feed; head as above.
void AppendTraceLine(std::string& line, uint64_t cycle, unsigned address, const Simulation& s,
                     std::string_view head = {});
void AppendResultLine(std::string& line, const BatchOutcome& outcome, const Simulation& s,
                      std::string_view head = {});

}  // namespace k1804
