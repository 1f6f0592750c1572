#pragma once
// k1804 run: microprogram files executed without screen or keys, reported as
// JSON Lines; and the loading step that k1804 check shares with it.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/batch_input.h"
#include "cli/exit_codes.h"
#include "run/simulation.h"

namespace k1804 {

enum class TraceMode { Off, Full, Changes };

struct BatchRunOptions {
  std::vector<std::string> files;  // "-" is standard input
  int start = 0;                   // 0 to 15
  uint64_t maxCycles = 1000000;    // at least 1 on the command line
  TraceMode trace = TraceMode::Off;
};

// Exit codes of the command; with several files, the highest one met.
constexpr int kBatchOk = exit_code::kOk;
constexpr int kBatchReadError = exit_code::kError;  // also: standard output refused a write
constexpr int kBatchEmptyProgram = exit_code::kEmptyProgram;

// Runs every file in turn and reports; messages go to err. Returns the exit code.
int RunBatch(const BatchRunOptions& options, std::ostream& out, std::ostream& err);

// A file read, loaded and set up for its run as F6 starts one.
struct PreparedRun {
  int code = kBatchOk;  // else kBatchReadError or kBatchEmptyProgram, with message
  std::string message;  // without the file's name
  Simulation simulation;
};
PreparedRun PrepareRun(const InputFile& input, int start);

// The file key that begins every line of a run of several files, with its
// trailing separator: `"file": "NAME", `.
std::string FileKeyHead(const std::string& file);

}  // namespace k1804
