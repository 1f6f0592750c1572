#pragma once
// The engine of `k1804 run`: a microprogram file executed without screen or
// keys, reported as JSON Lines.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "run/simulation.h"

namespace k1804 {

struct BatchRunOptions {
  std::string file;
  int start = 0;  // 0 to 15
  uint64_t maxCycles = 1000000;
  bool trace = false;
};

// Exit codes of the command.
constexpr int kBatchOk = 0;
constexpr int kBatchReadError = 2;
constexpr int kBatchEmptyProgram = 3;

// Loads, runs and reports; messages go to err. Returns the exit code.
int RunBatch(const BatchRunOptions& options, std::ostream& out, std::ostream& err);

// --- the steps of RunBatch, for the tests ---

// After a full reset, puts the numbers of a k04 file into the memory the way
// the loader does. False, with a message in error, when the file cannot be
// read or holds an invalid number.
bool LoadBatchProgram(Simulation& s, const std::string& file, std::string& error);

// The start address as the external-address dialog sets it, then a fresh
// start as F6 makes it, the file counted as named.
void PrepareBatchRun(Simulation& s, int start);

struct BatchOutcome {
  bool finished = false;  // else the cycle limit was reached
  uint64_t cycles = 0;
};

// Cycles back to back as the automatic run control does, then the stop. With a
// trace stream, one JSON line per cycle goes to it (buffered, in large chunks).
BatchOutcome RunBatchCycles(Simulation& s, uint64_t maxCycles, std::ostream* trace);

// The JSON lines, each ended by a line feed.
void AppendTraceLine(std::string& line, uint64_t cycle, unsigned address, const Simulation& s);
void AppendResultLine(std::string& line, const BatchOutcome& outcome, const Simulation& s);

}  // namespace k1804
