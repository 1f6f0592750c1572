#pragma once
// k1804 check: a class's microprogram files run and judged against the
// expected values, one result per file, in the order given.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/check_cases.h"

namespace k1804 {

enum class Verdict { Pass, Fail, Error, Unfinished };
enum class CheckFormat { Text, Csv, Jsonl };

struct CheckItem {
  std::string file;         // the PATH as given, joined with the name for a folder's file
  std::string presetError;  // not empty: the result is this error without a run
};

// The files that PATHs stand for, in order: a folder's k04 files (any case of
// the extension) sorted by byte order, or one error item for a folder without
// one or that cannot be read.
std::vector<CheckItem> ListCheckItems(const std::vector<std::string>& paths);

// A key with another value than expected, or a requirement not met
// ("uses", "avoids", "rows<=", "cycles<=").
struct Failure {
  std::string name;
  nlohmann::json expected, actual;
  std::optional<std::string> caseText;  // the case's inputs; none for a file without cases
  bool IsRequirement() const;
};

struct CheckResult {
  std::string file;
  Verdict verdict = Verdict::Error;
  std::optional<uint64_t> cycles;  // of the first failing case, or the most of a pass
  uint64_t cases = 0;              // cases run
  bool countsCases = false;        // the expectations have cases: a pass says how many
  std::vector<Failure> failed;     // those of the first failing case
  std::string message;             // empty: none
};

using CheckSettings = CheckPlan;

CheckResult CheckFile(const CheckItem& item, const CheckSettings& settings);

// The result as one line of the format (with its line end), and the text
// format's summary line.
std::string FormatResult(const CheckResult& result, CheckFormat format);
std::string CsvHeader();
struct CheckTally {
  uint64_t counts[4] = {};
  void Count(Verdict v) { ++counts[static_cast<int>(v)]; }
  uint64_t Total() const { return counts[0] + counts[1] + counts[2] + counts[3]; }
};
std::string FormatSummary(const CheckTally& tally);

// A file's verdict with its line of output, as a worker makes them.
struct CheckedLine {
  Verdict verdict = Verdict::Error;
  std::string text;
};

// Runs work(i) for i in [0, count) on jobs threads and hands each result to
// emit in the order of i. The indices go out in chunks, and at most a few
// chunks per thread wait to be emitted, so that memory stays flat however
// many files there are. emit returning false stops the work. Returns false if
// it was stopped.
bool RunInOrder(size_t count, unsigned jobs, const std::function<CheckedLine(size_t)>& work,
                const std::function<bool(CheckedLine&)>& emit);

}  // namespace k1804
