#include "cli/check_command.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/usage.h"
#include "cli/run_command.h"
#include "cli/standard_output.h"
#include "run/batch_run.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kVerdictWords[] = {"pass", "fail", "error", "unfinished"};

const char* VerdictWord(Verdict v) { return kVerdictWords[static_cast<int>(v)]; }

bool HasK04Extension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return tail == ".k04";
}

std::string JoinName(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void ListFolder(const std::string& folder, std::vector<CheckItem>& items) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (HasK04Extension(name)) names.push_back(name);
  }
  if (ec) {
    items.push_back({folder, "cannot list the folder: " + ec.message()});
    return;
  }
  if (names.empty()) {
    items.push_back({folder, "no .k04 file in this folder"});
    return;
  }
  std::sort(names.begin(), names.end());  // char_traits<char> compares bytes as unsigned
  for (const std::string& name : names) items.push_back({JoinName(folder, name), ""});
}

CheckResult ErrorResult(const std::string& file, const std::string& message) {
  CheckResult r;
  r.file = file;
  r.verdict = Verdict::Error;
  r.message = message;
  return r;
}

CheckResult Judge(const std::string& file, const CheckSettings& settings) {
  const InputFile input = ReadInputFile(file, SpecialFiles::Refuse);
  if (input.ok && input.bytes.empty()) return ErrorResult(file, "empty file");
  PreparedRun run = PrepareRun(input, settings.start);
  if (run.code != kBatchOk) return ErrorResult(file, run.message);
  const BatchOutcome outcome = RunBatchCycles(run.simulation, settings.maxCycles, nullptr);
  std::string line;
  AppendResultLine(line, outcome, run.simulation);
  const nlohmann::json final = nlohmann::json::parse(line);

  CheckResult r;
  r.file = file;
  r.cycles = outcome.cycles;
  if (!outcome.finished && !settings.expect.Expects("result", "limit")) {
    r.verdict = Verdict::Unfinished;
    r.message = "no stop within " + std::to_string(settings.maxCycles) + " cycles";
    return r;
  }
  for (const Expectation& e : settings.expect.checks) {
    nlohmann::json actual = ActualValue(final, e.name);
    if (actual != e.value) r.failed.push_back({e.name, e.value, std::move(actual)});
  }
  r.verdict = r.failed.empty() ? Verdict::Pass : Verdict::Fail;
  return r;
}

std::string ValueText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// "R2=3 (15); Q=1 (0)": the expected value, then the one found.
std::string FailedText(const std::vector<Failure>& failed) {
  std::string text;
  for (const Failure& f : failed) {
    if (!text.empty()) text += "; ";
    text += f.name + "=" + ValueText(f.expected) + " (" + ValueText(f.actual) + ")";
  }
  return text;
}

std::string CsvField(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string JsonlLine(const CheckResult& r) {
  Json line;
  line["file"] = EscapeFileName(r.file);
  line["verdict"] = VerdictWord(r.verdict);
  line["cycles"] = r.cycles ? Json(*r.cycles) : Json(nullptr);
  line["failed"] = Json::array();
  for (const Failure& f : r.failed)
    line["failed"].push_back(
        Json{{"name", f.name}, {"expected", f.expected}, {"actual", f.actual}});
  line["message"] = r.message.empty() ? Json(nullptr) : Json(r.message);
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string CsvLine(const CheckResult& r) {
  return CsvField(EscapeFileName(r.file)) + "," + VerdictWord(r.verdict) + "," +
         (r.cycles ? std::to_string(*r.cycles) : "") + "," + CsvField(FailedText(r.failed)) + "," +
         CsvField(r.message) + "\r\n";
}

std::string TextLine(const CheckResult& r) {
  std::string line = EscapeFileName(r.file) + ": " + VerdictWord(r.verdict);
  if (r.cycles && r.verdict != Verdict::Unfinished)
    line += " (" + std::to_string(*r.cycles) + " cycles)";
  if (!r.failed.empty()) line += ": " + FailedText(r.failed);
  if (!r.message.empty()) line += ": " + r.message;
  return line + "\n";
}

}  // namespace

std::vector<CheckItem> ListCheckItems(const std::vector<std::string>& paths) {
  std::vector<CheckItem> items;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
      ListFolder(path, items);
    else
      items.push_back({path, ""});
  }
  return items;
}

CheckResult CheckFile(const CheckItem& item, const CheckSettings& settings) {
  if (!item.presetError.empty()) return ErrorResult(item.file, item.presetError);
  try {
    return Judge(item.file, settings);
  } catch (const std::exception& e) {  // memory, most likely: one file's error, not the class's
    return ErrorResult(item.file, std::string("cannot be checked: ") + e.what());
  }
}

std::string CsvHeader() { return "file,verdict,cycles,failed,message\r\n"; }

std::string FormatResult(const CheckResult& result, CheckFormat format) {
  switch (format) {
    case CheckFormat::Jsonl: return JsonlLine(result);
    case CheckFormat::Csv: return CsvLine(result);
    case CheckFormat::Text: break;
  }
  return TextLine(result);
}

std::string FormatSummary(const CheckTally& tally) {
  std::string line = std::to_string(tally.Total()) + (tally.Total() == 1 ? " file: " : " files: ");
  for (int v = 0; v < 4; ++v)
    line += (v ? ", " : "") + std::to_string(tally.counts[v]) + " " + kVerdictWords[v];
  return line + "\n";
}

bool RunInOrder(size_t count, unsigned jobs, const std::function<CheckResult(size_t)>& work,
                const std::function<bool(const CheckResult&)>& emit) {
  if (count == 0) return true;
  jobs = static_cast<unsigned>(std::clamp<size_t>(jobs, 1, count));
  // Results wait in a ring of slots: a worker takes index i only once i's slot
  // is free, so memory stays flat however many files there are.
  const size_t window = size_t{jobs} * 4;
  std::vector<std::optional<CheckResult>> slots(window);
  std::mutex mutex;
  std::condition_variable filled, freed;
  size_t next = 0, emitted = 0;
  bool stop = false;

  auto worker = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return stop || next >= count || next < emitted + window; });
        if (stop || next >= count) return;
        i = next++;
      }
      CheckResult result = work(i);
      {
        std::lock_guard lock(mutex);
        slots[i % window] = std::move(result);
      }
      filled.notify_one();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);

  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    CheckResult result;
    {
      std::unique_lock lock(mutex);
      filled.wait(lock, [&] { return slots[i % window].has_value(); });
      result = std::move(*slots[i % window]);
      slots[i % window].reset();
      ++emitted;
    }
    freed.notify_all();
    ok = emit(result);
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  freed.notify_all();
  for (std::thread& t : threads) t.join();
  return ok;
}

namespace {

CheckSettings MakeSettings(const CheckOptions& options) {
  CheckSettings settings;
  try {
    if (!options.expectFile.empty()) AddExpectationFile(settings.expect, options.expectFile);
    if (!options.expectFrom.empty()) AddListingExpectations(settings.expect, options.expectFrom);
    for (const std::string& text : options.expect) settings.expect.Add(text, "--expect", false);
  } catch (const ExpectationError& e) {
    throw UsageError(e.what());  // exit 2
  }
  settings.start = options.start >= 0 ? options.start : settings.expect.start.value_or(0);
  settings.maxCycles = options.maxCycles;
  return settings;
}

CheckFormat FormatNamed(const std::string& word) {
  if (word == "csv") return CheckFormat::Csv;
  if (word == "jsonl") return CheckFormat::Jsonl;
  return CheckFormat::Text;
}

bool WriteOut(const std::string& text) { return WriteStandardOutput("check", text); }

}  // namespace

int RunCheck(const CheckOptions& options) {
  const CheckSettings settings = MakeSettings(options);
  const CheckFormat format = FormatNamed(options.format);
  const std::vector<CheckItem> items = ListCheckItems(options.paths);
  if (format == CheckFormat::Csv && !WriteOut(CsvHeader())) return exit_code::kError;
  CheckTally tally;
  const unsigned jobs = options.jobs ? options.jobs
                                     : std::max(1u, std::thread::hardware_concurrency());
  const bool written = RunInOrder(
      items.size(), jobs, [&](size_t i) { return CheckFile(items[i], settings); },
      [&](const CheckResult& result) {
        tally.Count(result.verdict);
        return WriteOut(FormatResult(result, format));
      });
  if (!written || (format == CheckFormat::Text && !WriteOut(FormatSummary(tally))))
    return exit_code::kError;
  return tally.counts[static_cast<int>(Verdict::Pass)] == tally.Total() ? exit_code::kOk
                                                                        : exit_code::kFailed;
}

}  // namespace k1804
