#include "cli/check_command.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/usage.h"
#include "cli/run_command.h"
#include "cli/standard_output.h"
#include "run/batch_run.h"
#include <CLI/CLI.hpp>
#include <memory>
#include "cli/command_table.h"
#include "cli/option_checks.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Indexed by the numeric value of Verdict, as CheckTally's counts are, so the order must follow
// the enum.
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

// The names are joined to the folder as they are read (one copy of each, the
// list being the only part of check that grows with the class) and sorted
// afterwards: with the same folder before each, the byte order of the whole
// paths is that of the names.
void ListFolder(const std::string& folder, std::vector<CheckItem>& items) {
  const size_t first = items.size();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (HasK04Extension(name)) items.push_back({JoinName(folder, name), ""});
  }
  if (ec) {
    items.resize(first);
    items.push_back({folder, "cannot list the folder: " + ec.message()});
    return;
  }
  if (items.size() == first) {
    items.push_back({folder, "no .k04 file in this folder"});
    return;
  }
  // char_traits<char> compares bytes as unsigned.
  std::sort(items.begin() + static_cast<std::ptrdiff_t>(first), items.end(),
            [](const CheckItem& a, const CheckItem& b) { return a.file < b.file; });
}

CheckResult ErrorResult(const std::string& file, const std::string& message) {
  CheckResult r;
  r.file = file;
  r.verdict = Verdict::Error;
  r.message = message;
  return r;
}

// "1 cycle", "2 cycles".
std::string Plural(uint64_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

bool ExpectsLimit(const std::vector<Expectation>& expect) {
  for (const Expectation& e : expect)
    if (e.name == "result") return e.number == 1;
  return false;
}

// The failures of one case's run, none when it holds; `unfinished` is set for
// a run that did not stop where nothing allowed it.
std::vector<Failure> JudgeCase(const CheckPlan& plan, const CheckCase& c, const Simulation& s,
                               const CaseOutcome& outcome, const std::vector<uint16_t>& matching,
                               bool& unfinished) {
  std::vector<Failure> failed;
  // A case without inputs (a file of the first form among files with cases) has no name.
  const std::optional<std::string> caseText = c.inputs.empty() ? std::nullopt
                                                               : std::optional<std::string>(c.text);
  if (!outcome.finished) {
    if (plan.maxCycles && outcome.cycles > *plan.maxCycles) {
      failed.push_back({"cycles<=", *plan.maxCycles, nullptr, caseText});
      return failed;
    }
    if (!ExpectsLimit(c.expect)) {
      unfinished = true;
      return failed;
    }
  }
  const RunFinal final{outcome.finished, outcome.cycles, &s.machine};
  for (const Expectation& e : c.expect)
    if (FinalValue(e.key, final) != e.number)
      failed.push_back({e.name, e.value, FinalJson(e.key, final), caseText});
  for (size_t i = 0; i < plan.requirements.size(); ++i) {
    const FieldRequirement& r = plan.requirements[i];
    const uint16_t met = outcome.executed & matching[i];
    if (r.uses && !met) failed.push_back({"uses", r.text, nullptr, caseText});
    if (!r.uses && met)
      failed.push_back({"avoids", r.text, std::countr_zero(static_cast<unsigned>(met)), caseText});
  }
  if (plan.maxCycles && outcome.finished && outcome.cycles > *plan.maxCycles)
    failed.push_back({"cycles<=", *plan.maxCycles, outcome.cycles, caseText});
  return failed;
}

CheckResult Judge(const std::string& file, const CheckPlan& plan) {
  const InputFile input = ReadInputFile(file, SpecialFiles::Refuse);
  if (input.ok && input.bytes.empty()) return ErrorResult(file, "empty file");
  PreparedRun run = PrepareRun(input, plan.start);
  if (run.code != kBatchOk) return ErrorResult(file, run.message);

  CheckResult r;
  r.file = file;
  r.countsCases = plan.countsCases;
  // A run that has gone past the bound of cycles<= has failed it already.
  const uint64_t limit = plan.maxCycles && *plan.maxCycles < plan.cycleLimit ? *plan.maxCycles + 1
                                                                             : plan.cycleLimit;
  // A wrong value tells the most: the first case with one is the verdict. A
  // case that only breaks a requirement is kept until every case has run.
  uint64_t most = 0;
  std::optional<CheckResult> techniqueFailed;
  const uint64_t rowsInUse = uint64_t{run.simulation.store.LastUsedAddress} + 1;
  if (plan.maxRows && rowsInUse > *plan.maxRows) {
    techniqueFailed.emplace(r);
    techniqueFailed->verdict = Verdict::Fail;
    techniqueFailed->failed.push_back({"rows<=", *plan.maxRows, rowsInUse, std::nullopt});
  }
  std::vector<uint16_t> matching(plan.requirements.size());
  for (const CheckCase& c : plan.cases) {
    Simulation s = run.simulation;
    ApplyInputs(s, c);
    uint16_t watched = 0;
    for (size_t i = 0; i < plan.requirements.size(); ++i)
      watched |= matching[i] = RowsMatching(s.store.ControlStore, plan.requirements[i]);
    const CaseOutcome outcome = RunCase(s, limit, watched);
    ++r.cases;
    bool unfinished = false;
    std::vector<Failure> failed = JudgeCase(plan, c, s, outcome, matching, unfinished);
    if (unfinished) {
      r.verdict = Verdict::Unfinished;
      r.cycles = outcome.cycles;
      r.message = (c.inputs.empty() ? std::string() : "case " + c.text + ": ") + "no stop within " +
                  Plural(limit, "cycle");
      return r;
    }
    if (failed.empty()) {
      most = std::max(most, outcome.cycles);
      continue;
    }
    const bool valueWrong = !failed[0].IsRequirement();
    if (!valueWrong && techniqueFailed) continue;
    CheckResult& verdict = valueWrong ? r : techniqueFailed.emplace(r);
    verdict.verdict = Verdict::Fail;
    verdict.cycles = outcome.cycles;
    verdict.failed = std::move(failed);
    if (valueWrong) return r;
  }
  if (techniqueFailed) {
    techniqueFailed->cases = r.cases;
    return *techniqueFailed;
  }
  r.verdict = Verdict::Pass;
  r.cycles = most;
  return r;
}

std::string ValueText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// One failure as the text line says it.
std::string FailureText(const Failure& f) {
  if (f.name == "uses") return "never executes " + ValueText(f.expected);
  if (f.name == "avoids")
    return "executes " + ValueText(f.expected) + " (row " + ValueText(f.actual) + ")";
  if (f.name == "rows<=")
    return ValueText(f.actual) + " rows in use, at most " + ValueText(f.expected);
  if (f.name == "cycles<=")
    return f.actual.is_null()
               ? "does not stop within " + Plural(f.expected.get<uint64_t>(), "cycle")
               : "stops after " + Plural(f.actual.get<uint64_t>(), "cycle") + ", at most " +
                     ValueText(f.expected);
  return f.name + "=" + ValueText(f.expected) + " (" + ValueText(f.actual) + ")";
}

// "case D@0=15 D@1=1: R2=3 (15); Q=1 (0)": the case, then each key with the
// expected value and the one found, or the requirement not met.
std::string FailedText(const std::vector<Failure>& failed) {
  std::string text;
  if (!failed.empty() && failed[0].caseText) text = "case " + *failed[0].caseText + ": ";
  for (size_t i = 0; i < failed.size(); ++i) text += (i ? "; " : "") + FailureText(failed[i]);
  return text;
}

// A spreadsheet runs a cell that begins with one of these as a formula.
bool LooksLikeFormula(const std::string& field) {
  return !field.empty() && std::string_view("=+-@").find(field[0]) != std::string_view::npos;
}

std::string CsvField(const std::string& text) {
  std::string field = LooksLikeFormula(text) ? "'" + text : text;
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
  line["cases"] = r.cases;
  line["failed"] = Json::array();
  for (const Failure& f : r.failed)
    line["failed"].push_back(Json{{"name", f.name},
                                  {"expected", f.expected},
                                  {"actual", f.actual},
                                  {"case", f.caseText ? Json(*f.caseText) : Json(nullptr)}});
  line["message"] = r.message.empty() ? Json(nullptr) : Json(r.message);
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string CsvLine(const CheckResult& r) {
  return CsvField(EscapeFileName(r.file)) + "," + VerdictWord(r.verdict) + "," +
         (r.cycles ? std::to_string(*r.cycles) : "") + "," + CsvField(FailedText(r.failed)) + "," +
         CsvField(r.message) + "\r\n";
}

// The name as the text line writes it: escaped, and with every colon written
// "\x3a", so that the line's first ": " is the one after the name and no name
// can pass for a verdict (`grep ': pass'` counts only passes).
std::string TextName(const std::string& file) {
  std::string name;
  for (char c : EscapeFileName(file)) name += c == ':' ? std::string("\\x3a") : std::string(1, c);
  return name;
}

std::string TextLine(const CheckResult& r) {
  std::string line = TextName(r.file) + ": " + VerdictWord(r.verdict);
  const bool valueFailed = !r.failed.empty() && !r.failed[0].IsRequirement();
  if (r.verdict == Verdict::Pass && r.countsCases)
    line += " (" + Plural(r.cases, "case") + ")";
  else if (r.cycles && (r.verdict == Verdict::Pass || valueFailed))
    line += " (" + Plural(*r.cycles, "cycle") + ")";
  if (!r.failed.empty()) line += ": " + FailedText(r.failed);
  if (!r.message.empty()) line += ": " + r.message;
  return line + "\n";
}

}  // namespace

bool Failure::IsRequirement() const {
  return name == "uses" || name == "avoids" || name == "rows<=" || name == "cycles<=";
}

std::vector<CheckItem> ListCheckItems(const std::vector<std::string>& paths) {
  std::vector<CheckItem> items;
  for (const std::string& path : paths) {
    std::error_code ec;
    // With an error code, is_directory returns false instead of throwing, so a path that cannot be
    // examined is kept as a file and fails when read.
    if (fs::is_directory(path, ec))
      ListFolder(path, items);
    else
      items.push_back({path, ""});
  }
  return items;
}

CheckResult CheckFile(const CheckItem& item, const CheckSettings& settings) {
  if (!item.presetError.empty()) return ErrorResult(item.file, item.presetError);
  // CheckFile runs on worker threads, where an escaping exception would terminate the whole
  // program.
  try {
    return Judge(item.file, settings);
  } catch (const std::exception& e) {  // memory, most likely: one file's error, not the class's
    return ErrorResult(item.file, std::string("cannot be checked: ") + e.what());
  }
}

// The byte-order mark first: a spreadsheet then reads the names as UTF-8.
std::string CsvHeader() {
  return "\xEF\xBB\xBF"
         "file,verdict,cycles,failed,message\r\n";
}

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

namespace {

// The ring of chunks between the workers and the one thread that emits: a
// worker waits only when the ring is full, the emitter only when the chunk
// it needs is not done, and each is woken only when that has changed.
class ChunkRing {
 public:
  ChunkRing(size_t count, unsigned jobs)
      : count_(count),
        // Chunks small enough that a slow file (one that runs to the cycle
        // limit) does not hold the others back, large enough that the lock is
        // taken rarely.
        chunk_(std::clamp<size_t>(count / (size_t{jobs} * 16), 1, 64)),
        chunks_((count + chunk_ - 1) / chunk_),
        slots_(size_t{jobs} * 3) {}

  size_t Chunks() const { return chunks_; }
  std::pair<size_t, size_t> Range(size_t chunk) const {
    return {chunk * chunk_, std::min(count_, (chunk + 1) * chunk_)};
  }

  // The next chunk to work on, once its slot is free; nullopt when there is
  // none left or the work was stopped.
  std::optional<size_t> Take() {
    std::unique_lock lock(mutex_);
    ++idleWorkers_;
    freed_.wait(lock,
                [&] { return stop_ || next_ >= chunks_ || next_ < emitted_ + slots_.size(); });
    --idleWorkers_;
    if (stop_ || next_ >= chunks_) return std::nullopt;
    return next_++;
  }

  void Done(size_t chunk, std::vector<CheckedLine> lines) {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      Slot& slot = slots_[chunk % slots_.size()];
      slot.lines = std::move(lines);
      slot.ready = true;
      wake = emitterWaiting_ && chunk == emitted_;
    }
    if (wake) filled_.notify_one();
  }

  // Chunk emitted_'s lines, waiting until they are done; its slot is free
  // again afterwards.
  std::vector<CheckedLine> Next() {
    std::vector<CheckedLine> lines;
    bool wake;
    {
      std::unique_lock lock(mutex_);
      Slot& slot = slots_[emitted_ % slots_.size()];
      emitterWaiting_ = true;
      filled_.wait(lock, [&] { return slot.ready; });
      emitterWaiting_ = false;
      lines.swap(slot.lines);
      slot.ready = false;
      ++emitted_;
      wake = idleWorkers_ > 0 && next_ < chunks_;
    }
    if (wake) freed_.notify_one();
    return lines;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    freed_.notify_all();
  }

 private:
  struct Slot {
    std::vector<CheckedLine> lines;
    bool ready = false;
  };
  const size_t count_, chunk_, chunks_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable freed_, filled_;
  size_t next_ = 0, emitted_ = 0, idleWorkers_ = 0;
  bool emitterWaiting_ = false, stop_ = false;
};

}  // namespace

bool RunInOrder(size_t count, unsigned jobs, const std::function<CheckedLine(size_t)>& work,
                const std::function<bool(CheckedLine&)>& emit) {
  if (count == 0) return true;
  jobs = static_cast<unsigned>(std::clamp<size_t>(jobs, 1, count));
  ChunkRing ring(count, jobs);
  auto worker = [&] {
    while (const std::optional<size_t> chunk = ring.Take()) {
      const auto [first, last] = ring.Range(*chunk);
      std::vector<CheckedLine> lines;
      lines.reserve(last - first);
      for (size_t i = first; i < last; ++i) lines.push_back(work(i));
      ring.Done(*chunk, std::move(lines));
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
  bool ok = true;
  for (size_t c = 0; c < ring.Chunks() && ok; ++c)
    for (CheckedLine& line : ring.Next())
      if (ok) ok = emit(line);
  ring.Stop();
  for (std::thread& t : threads) t.join();
  return ok;
}

namespace {

CheckSettings MakeSettings(const CheckOptions& options) {
  PlanSources sources;
  sources.expectFiles = options.expectFiles;
  sources.expectFrom = options.expectFrom;
  sources.expect = options.expect;
  sources.seed = options.seed;
  sources.start = options.start;
  sources.cycleLimit = options.maxCycles;
  try {
    return MakeCheckPlan(sources);
  } catch (const ExpectationError& e) {
    throw UsageError(e.what());  // exit 2
  }
}

CheckFormat FormatNamed(const std::string& word) {
  if (word == "csv") return CheckFormat::Csv;
  if (word == "jsonl") return CheckFormat::Jsonl;
  return CheckFormat::Text;
}

constexpr size_t kOutputBlock = 1 << 14;

bool WriteOut(const std::string& text) { return WriteStandardOutput("check", text); }

}  // namespace

int RunCheck(const CheckOptions& options) {
  const CheckSettings settings = MakeSettings(options);
  const CheckFormat format = FormatNamed(options.format);
  const std::vector<CheckItem> items = ListCheckItems(options.paths);
  if (format == CheckFormat::Text && settings.ChecksNothing())
    std::cerr << "k1804 check: nothing is checked (no expectation given): a file passes when its "
                 "run stops\n";
  if (format == CheckFormat::Csv && !WriteOut(CsvHeader())) return exit_code::kError;
  CheckTally tally;
  const unsigned jobs = options.jobs ? options.jobs
                                     : std::max(1u, std::thread::hardware_concurrency());
  // Each worker writes its files' lines; the output goes out in blocks.
  std::string pending;
  const bool written = RunInOrder(
      items.size(), jobs,
      [&](size_t i) {
        const CheckResult result = CheckFile(items[i], settings);
        return CheckedLine{result.verdict, FormatResult(result, format)};
      },
      [&](CheckedLine& line) {
        tally.Count(line.verdict);
        pending += line.text;
        if (pending.size() < kOutputBlock) return true;
        const bool ok = WriteOut(pending);
        pending.clear();
        return ok;
      });
  if (!written || !WriteOut(pending)) return exit_code::kError;
  if (format == CheckFormat::Text && !WriteOut(FormatSummary(tally))) return exit_code::kError;
  return tally.counts[static_cast<int>(Verdict::Pass)] == tally.Total() ? exit_code::kOk
                                                                        : exit_code::kFailed;
}

namespace {

CommandEntry::RunFunction AddCheckOptions(CLI::App& cmd) {
  auto options = std::make_shared<CheckOptions>();
  cmd.add_option("path", options->paths,
                 "k04 files, or folders (every file in one whose name ends in .k04, any case)")
      ->required()
      ->check(CLI::ExistingPath);
  cmd.add_option("--expect", options->expect,
                 "Expected values, \"NAME=VALUE ...\" (e.g. \"R2=15 Q=0\")");
  cmd.add_option("--expect-file", options->expectFiles,
                 "An expectations file: NAME=VALUE lines, start=ADDR, cases, a reference, "
                 "requirements (may be given several times)")
      ->check(CLI::ExistingFile)
      ->allow_extra_args(false);  // one file each time it is given
  cmd.add_option("--seed", options->seed,
                 "The seed of the random cases, over the expectations files' own")
      ->check(CLI::Validator(
          [](std::string& text) {
            const bool digits = !text.empty() &&
                                text.find_first_not_of("0123456789") == std::string::npos;
            return digits ? std::string() : "'" + text + "' is not a whole number";
          },
          "", "NUMBER"));
  cmd.add_option("--expect-from", options->expectFrom,
                 "A listing whose '; expect:' lines hold the values")
      ->check(CLI::ExistingFile);
  cmd.add_option("--start", options->start,
                 "Start address, 0 to 15 (default 0, or start= of the file)")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 15));
  cmd.add_option("--max-cycles", options->maxCycles,
                 "A run that has not stopped after this many cycles is unfinished (default 100000)")
      ->check(CountAtLeastOne());
  cmd.add_option("--format", options->format, "text, csv or jsonl (default text)")
      ->check(CLI::IsMember({"text", "csv", "jsonl"}));
  cmd.add_option("--jobs", options->jobs, "Files run at once (default: one per core)")
      ->check(CLI::Range(1u, 1024u));
  return [options] {
    try {
      return RunCheck(*options);
    } catch (const UsageError& e) {
      throw CLI::ValidationError(e.what());  // exit 2, as CLI11's own
    }
  };
}

}  // namespace

const CommandEntry kCheckCommand{
    "check", "Run a class's k04 files and judge each against the expected values", AddCheckOptions};

}  // namespace k1804
