/*
 * Runs microprogram files one after another and writes their results as JSON Lines. PrepareRun
 * turns an input into either a simulation ready to start or a code with a message, and RunBatch
 * executes the ready ones. A file that cannot be prepared costs only its own result, and the loop
 * goes on; a failed write to out ends the command at once.
 */
#include "cli/run_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "machine/control_store.h"
#include "run/batch_run.h"

namespace k1804 {
namespace {

std::string JsonText(const std::string& text) { return nlohmann::json(text).dump(); }

// A failed write ends the command: there is nobody left to report to but stderr.
bool Written(std::ostream& out, std::ostream& err, int savedErrno) {
  if (out) return true;
  err << "k1804 run: cannot write to standard output: "
      << std::strerror(savedErrno ? savedErrno : EIO) << "\n";
  return false;
}

bool Flushed(std::ostream& out, std::ostream& err) {
  // Cleared so that an older error is not reported as the reason; if the flush sets none, Written
  // falls back to EIO.
  errno = 0;
  out.flush();
  return Written(out, err, errno);
}

}  // namespace

std::string FileKeyHead(const std::string& file) {
  return "\"file\": " + JsonText(EscapeFileName(file)) + ", ";
}

PreparedRun PrepareRun(const InputFile& input, int start) {
  PreparedRun run;
  if (!input.ok) {
    run.code = kBatchReadError;
    run.message = input.message;
    return run;
  }
  Simulation& s = run.simulation;
  size_t cellsRead = 0;
  if (!LoadBatchProgram(s, input.bytes, cellsRead)) {
    run.code = kBatchReadError;
    run.message = DescribeNotK04(input.bytes, cellsRead);
    return run;
  }
  // Checked after loading, since it looks at the store the load has filled.
  if (!FindLastUsedRow(s.store)) {
    run.code = kBatchEmptyProgram;
    run.message = "empty microprogram";
    return run;
  }
  PrepareBatchRun(s, start);
  return run;
}

int RunBatch(const BatchRunOptions& options, std::ostream& out, std::ostream& err) {
  const bool several = options.files.size() > 1;
  int worst = kBatchOk;
  for (const std::string& file : options.files) {
    const std::string name = EscapeFileName(file);
    PreparedRun run = PrepareRun(ReadInputFile(file, SpecialFiles::Read), options.start);
    if (run.code != kBatchOk) {
      err << "k1804 run: " << name << ": " << run.message << "\n";
      // An error line names its file even when only one was given, unlike a result line.
      out << "{\"file\": " << JsonText(name)
          << ", \"result\": \"error\", \"message\": " << JsonText(run.message) << "}\n";
      if (!Flushed(out, err)) return kBatchReadError;
      // An unreadable file (2) and an empty one (3) together end in 3, in either order.
      worst = std::max(worst, run.code);
      continue;
    }
    const std::string head = several ? FileKeyHead(file) : std::string();
    // Lets the message below give the reason of a write that fails during the trace.
    errno = 0;
    const BatchOutcome outcome = RunBatchCycles(
        run.simulation, options.maxCycles, options.trace == TraceMode::Off ? nullptr : &out, head,
        options.trace == TraceMode::Changes ? TraceLines::Changes : TraceLines::Full);
    if (outcome.writeFailed) {
      Written(out, err, errno);
      return kBatchReadError;
    }
    std::string line;
    AppendResultLine(line, outcome, run.simulation, head);
    out << line;
    if (!Flushed(out, err)) return kBatchReadError;
  }
  return worst;
}

}  // namespace k1804
