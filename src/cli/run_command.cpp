/*
 * Runs microprogram files one after another and reports each as JSON Lines. PrepareRun turns a
 * file's bytes into a simulation ready to start, or into a code and a message; RunBatch then steps
 * that simulation and writes its result line. A file that cannot be prepared is reported and the
 * next one follows, but a refused write ends the whole command. AddRunOptions ties the command
 * line to the options RunBatch receives.
 */
#include "cli/run_command.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/standard_output.h"
#include "machine/control_store.h"
#include "run/batch_run.h"
#include <CLI/CLI.hpp>
#include <memory>
#include "cli/command_table.h"
#include "cli/option_checks.h"

namespace k1804 {
namespace {

std::string JsonText(const std::string& text) { return nlohmann::json(text).dump(); }

}  // namespace

std::string FileKeyHead(const std::string& file) {
  return "\"file\": " + JsonText(EscapeFileName(file)) + ", ";
}

// The checks build on each other: read, load, then look for a used row. A failure returns early
// with code and message set, so the simulation is fit to run only when code is kBatchOk.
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
      // The error line names its file even when only one was given, unlike the trace and result
      // lines, whose head is then empty.
      const std::string line = "{\"file\": " + JsonText(name) +
                               ", \"result\": \"error\", \"message\": " + JsonText(run.message) +
                               "}\n";
      if (!WriteStandardOutput("run", line, out, err)) return kBatchReadError;
      worst = std::max(worst, run.code);
      continue;
    }
    const std::string head = several ? FileKeyHead(file) : std::string();
    // Reading the file may have left an errno behind; cleared here, it cannot pass for the reason
    // of a failed trace write below.
    errno = 0;
    const BatchOutcome outcome = RunBatchCycles(
        run.simulation, options.maxCycles, options.trace == TraceMode::Off ? nullptr : &out, head,
        options.trace == TraceMode::Changes ? TraceLines::Changes : TraceLines::Full);
    if (outcome.writeFailed) {
      const std::string failure = StandardOutputFailure(errno);
      err << "k1804 run: " << failure << "\n";
      return kBatchReadError;
    }
    std::string line;
    AppendResultLine(line, outcome, run.simulation, head);
    if (!WriteStandardOutput("run", line, out, err)) return kBatchReadError;
  }
  return worst;
}

namespace {

CommandEntry::RunFunction AddRunOptions(CLI::App& cmd) {
  // Shared ownership keeps both objects alive after this function returns: CLI11 fills them by
  // reference while parsing, and the returned function reads them later.
  auto options = std::make_shared<BatchRunOptions>();
  auto traceWord = std::make_shared<std::string>();
  cmd.add_option("file", options->files,
                 "The microprogram files (.k04; '-' for standard input); with several, every "
                 "line begins with \"file\"")
      ->required();
  cmd.add_option("--start", options->start, "Start address, 0 to 15 (default 0)")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 15));
  cmd.add_option("--max-cycles", options->maxCycles,
                 "Stop after this many cycles, at least 1 (default 1000000)")
      ->check(CountAtLeastOne());
  // A flag that may take a value: --trace is --trace=full.
  cmd.add_flag("--trace{full}", *traceWord,
               "Print the machine after every cycle; --trace=changes: after the first line, only "
               "the keys that changed")
      ->check(CLI::IsMember({"full", "changes"}));
  return [options, traceWord] {
    // An empty word means the flag was not given, since a bare --trace stores "full"; the check
    // above admits only the two words, so what remains is Full.
    options->trace = traceWord->empty()        ? TraceMode::Off
                     : *traceWord == "changes" ? TraceMode::Changes
                                               : TraceMode::Full;
    return RunBatch(*options, std::cout, std::cerr);
  };
}

}  // namespace

const CommandEntry kRunCommand{
    "run", "Run k04 microprograms without screen or keys and report the machine as JSON Lines",
    AddRunOptions};

}  // namespace k1804
