#pragma once
// k1804 check: a class's microprogram files run and judged against the
// expected values, one result per file, in the order given.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/expectations.h"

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

struct Failure {
  std::string name;
  nlohmann::json expected, actual;
};

struct CheckResult {
  std::string file;
  Verdict verdict = Verdict::Error;
  std::optional<uint64_t> cycles;
  std::vector<Failure> failed;
  std::string message;  // empty: none
};

struct CheckSettings {
  Expectations expect;
  int start = 0;
  uint64_t maxCycles = 100000;
};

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

// Runs work(i) for i in [0, count) on jobs threads and hands each result to
// emit in the order of i, holding at most a few results per thread at once.
// emit returning false stops the work. Returns false if it was stopped.
bool RunInOrder(size_t count, unsigned jobs, const std::function<CheckResult(size_t)>& work,
                const std::function<bool(const CheckResult&)>& emit);

}  // namespace k1804
