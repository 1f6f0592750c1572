/*
 * Runs small microprograms through RunBatch and checks the JSON lines, the error text and the exit
 * codes that come back. Most tests build rows as field values, write them to a k04 file in a
 * directory of their own, call Run and read the parsed lines, the last of which is the result. Two
 * tests go below that and call LoadBatchProgram and PrepareBatchRun on a Simulation directly. A
 * second fixture starts the real binary through the shell and compares it with the engine called
 * in the test process. The last test holds the changes trace against the full trace over the
 * example programs.
 */
#include "run/batch_run.h"

#include "cli/expectations.h"
#include "cli/run_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace k1804 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Values of the CA field, named so that the rows below read as jumps. The numbers are written into
// the cells as they stand, so they must match the machine's encoding.
enum Jump { CJnZ = 0, J = 1, CONT = 2, JV = 3, JS = 5, RTN = 6 };

// The defaults make a row that goes on to the next address and stores nothing. Its cells are not
// all zero, so a file of such rows counts as a program, while a row with CA and ID both 0 does
// not.
struct Row {
  // Designated initializers must follow this order, so a new field goes where the tests below can
  // still name theirs in sequence.
  int BR = 0, CA = CONT, ID = 1, IS = 0, IF = 0, B = 0, D = 0;
};

// The 32 cells of a row as the k04 writer spells them.
std::string RowText(const Row& r) {
  // Zeroing first matters: the fields Row does not carry, such as A, M and C0, are never written
  // here and stay 0.
  MicroWord cells{};
  EncodeField(cells, FieldBR, r.BR);
  EncodeField(cells, FieldCA, r.CA);
  EncodeField(cells, FieldID, r.ID);
  EncodeField(cells, FieldIS, r.IS);
  EncodeField(cells, FieldIF, r.IF);
  EncodeField(cells, FieldB, r.B);
  EncodeField(cells, FieldD, r.D);
  std::string text;
  // The cell is promoted to int, so to_string gives its number, not a character. One cell per line
  // makes 32 lines for a row.
  for (int8_t c : cells) text += std::to_string(c) + "\r\n";
  return text;
}

// The order is part of what is tested: Keys() output is compared with this list as a sequence, so
// a key added, dropped or moved in the printed state has to be changed here too.
const std::vector<std::string> kStateKeys = {"R",
                                             "Q",
                                             "Y",
                                             "YLatch",
                                             "F",
                                             "WriteBackValue",
                                             "APort",
                                             "BPort",
                                             "OperandR",
                                             "OperandS",
                                             "A",
                                             "B",
                                             "D",
                                             "IS",
                                             "IF",
                                             "ID",
                                             "M",
                                             "C0",
                                             "BR",
                                             "CA",
                                             "CY",
                                             "OVR",
                                             "F3",
                                             "Z",
                                             "StatusLatch",
                                             "PR0",
                                             "PR3",
                                             "PQ0",
                                             "PQ3",
                                             "StackPointer",
                                             "AddressStack",
                                             "PathMarks"};

// Relies on Json being ordered_json, which keeps the keys as they were parsed. With plain
// nlohmann::json they would come out sorted and the order checks would mean nothing.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& item : j.items()) keys.push_back(item.key());
  return keys;
}

// The head is taken by value and extended, so a caller can pass a braced list of the keys that
// come before the state.
std::vector<std::string> WithState(std::vector<std::string> head) {
  head.insert(head.end(), kStateKeys.begin(), kStateKeys.end());
  return head;
}

// The parser stores a non-negative integer as unsigned, a negative one as signed and 1.0 as a
// float. The unsigned test therefore turns down both -1 and 1.0, at whatever depth they stand.
bool AllNumbersPlainIntegers(const Json& j) {
  if (j.is_number()) return j.is_number_unsigned();
  if (j.is_structured())
    for (const auto& item : j) {
      if (!AllNumbersPlainIntegers(item)) return false;
    }
  // Strings, and arrays or objects with no numbers in them, pass: only a number can fail the
  // check.
  return true;
}

// Each call of Run replaces out, err and lines, so a test that needs an earlier run's output has
// to copy it first.
struct BatchRunTest : ::testing::Test {
  fs::path dir;
  std::string out, err;
  std::vector<Json> lines;

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate processes
    // out of each other's files.
    dir = fs::temp_directory_path() /
          ("k1804_batch_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the path is returned. Binary mode keeps the \r\n as written, and an existing file of
    // that name is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string WriteRows(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& r : rows) text += RowText(r);
    return Write("program.k04", text);
  }
  // Calls the engine in this process with string streams in place of stdout and stderr. A line
  // that is not valid JSON makes the parse throw, which fails the test, so each run also checks
  // that the output is one JSON value per line.
  int Run(BatchRunOptions options) {
    std::ostringstream o, e;
    const int code = RunBatch(options, o, e);
    out = o.str();
    err = e.str();
    lines.clear();
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return code;
  }
  // Needs at least one parsed line, since back() on an empty vector is undefined. The reference
  // lasts only until the next Run.
  const Json& Result() const { return lines.back(); }
};

TEST_F(BatchRunTest, ReportsLinesWithTheKeysInOrder) {
  const std::string file = WriteRows({Row{}, Row{}, Row{}});
  ASSERT_EQ(Run({.files = {file}, .trace = TraceMode::Full}), kBatchOk);
  // Three cycles give three trace lines, and the result line makes the fourth.
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Keys(lines[i]), WithState({"cycle", "address", "next"}));
  EXPECT_EQ(Keys(Result()), WithState({"result", "cycles", "MicroCounter", "StopAddress"}));
  EXPECT_EQ(Keys(Result()["StatusLatch"]), (std::vector<std::string>{"Z", "F3", "OVR", "CY"}));
  EXPECT_EQ(Result()["R"].size(), 16u);
  EXPECT_EQ(Result()["AddressStack"].size(), 5u);
  for (const Json& line : lines) EXPECT_TRUE(AllNumbersPlainIntegers(line)) << line.dump();
}

TEST_F(BatchRunTest, LinesUseTheUsualSeparators) {
  const std::string file = WriteRows({Row{}});
  ASSERT_EQ(Run({.files = {file}, .trace = TraceMode::Full}), kBatchOk);
  // rfind with position 0 can match only at the start, so this is a prefix test. Comparing raw
  // text catches spacing that the parsed lines no longer show.
  EXPECT_EQ(out.rfind("{\"cycle\": 1, \"address\": 0, \"next\": 1, \"R\": [0, 0, ", 0), 0u) << out;
  EXPECT_NE(out.find("\"StatusLatch\": {\"Z\": 0, \"F3\": 0, \"OVR\": 0, \"CY\": 0}, \"PR0\": 0"),
            std::string::npos);
  EXPECT_NE(
      out.find(
          "{\"result\": \"finished\", \"cycles\": 1, \"MicroCounter\": 0, \"StopAddress\": 1, "),
      std::string::npos);
  EXPECT_EQ(out.back(), '\n');
}

TEST_F(BatchRunTest, RunPastTheLastRowFinishesBackAtTheStart) {
  const std::string file = WriteRows({Row{}, Row{}, Row{}});
  ASSERT_EQ(Run({.files = {file}, .trace = TraceMode::Full}), kBatchOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]["cycle"], i + 1);
    EXPECT_EQ(lines[i]["address"], i);
    EXPECT_EQ(lines[i]["next"], i + 1);
  }
  EXPECT_EQ(Result()["result"], "finished");
  EXPECT_EQ(Result()["cycles"], 3);
  EXPECT_EQ(Result()["StopAddress"], 3);
  EXPECT_EQ(Result()["MicroCounter"], 0);
  // The final state is taken after the counter has gone back to the start address, so its
  // next-address mark is the external one. The last trace line, checked below, still shows the
  // step from row 2 to 3 by the counter.
  EXPECT_EQ(
      Result()["PathMarks"],
      Json::parse(R"(["MarkOperandA", "MarkOperandQ", "MarkYFromF", "MarkNextFromExternal"])"));
  EXPECT_EQ(
      lines[2]["PathMarks"],
      Json::parse(R"(["MarkOperandA", "MarkOperandQ", "MarkYFromF", "MarkNextFromCounter"])"));
  EXPECT_TRUE(err.empty());
}

// What check can expect is what run's final line holds, name for name in the
// line's order: each register, latch bit and stack slot a name of its own,
// the path marks none.
TEST_F(BatchRunTest, CheckNamesEveryValueOfTheFinalLineInItsOrder) {
  ASSERT_EQ(Run({.files = {WriteRows({Row{}})}}), kBatchOk);
  // Going through text turns the ordered value into a plain nlohmann::json, a different type, for
  // ActualValue. The names are still gathered from Result(), because the plain type would lose the
  // order.
  const nlohmann::json result = nlohmann::json::parse(Result().dump());
  std::vector<std::string> names;
  for (const auto& item : Result().items()) {
    const std::string& key = item.key();
    if (key == "PathMarks") continue;
    if (item.value().is_array()) {
      // Array elements get the index straight after the key: the 16 values of R become R0 to R15.
      for (size_t i = 0; i < item.value().size(); ++i) names.push_back(key + std::to_string(i));
    } else if (item.value().is_object()) {
      // Members of an object are joined with a dot, as in StatusLatch.Z.
      for (const auto& part : item.value().items()) names.push_back(key + "." + part.key());
    } else {
      names.push_back(key);
    }
  }
  EXPECT_EQ(ExpectationNames(), names);
  for (const std::string& name : names) EXPECT_FALSE(ActualValue(result, name).is_null()) << name;
}

TEST_F(BatchRunTest, WithoutTraceOnlyTheResultIsPrinted) {
  const std::string file = WriteRows({Row{}, Row{}});
  ASSERT_EQ(Run({.files = {file}}), kBatchOk);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Result()["cycles"], 2);
}

TEST_F(BatchRunTest, StartAddressIsWhereTheRunBeginsAndEnds) {
  const std::string file = WriteRows({Row{}, Row{}, Row{}, Row{}});
  ASSERT_EQ(Run({.files = {file}, .start = 2, .trace = TraceMode::Full}), kBatchOk);
  EXPECT_EQ(lines[0]["address"], 2);
  // Rows 2 and 3 run and the next address, 4, is past the last row, so the run stops at 4 while
  // the counter goes back to 2.
  EXPECT_EQ(Result()["cycles"], 2);
  EXPECT_EQ(Result()["StopAddress"], 4);
  EXPECT_EQ(Result()["MicroCounter"], 2);
}

TEST_F(BatchRunTest, StartBeyondTheProgramRunsTheEmptyRowFirst) {
  const std::string file = WriteRows({Row{}, Row{}});
  ASSERT_EQ(Run({.files = {file}, .start = 5, .trace = TraceMode::Full}), kBatchOk);
  // Row 5 jumps to 0, then rows 0 and 1 run off the end: three cycles and the result.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["address"], 5);
  EXPECT_EQ(lines[0]["next"], 0);  // CJ~Z 0 with the cleared latch
  EXPECT_EQ(Result()["result"], "finished");
  EXPECT_EQ(Result()["MicroCounter"], 5);
}

// JV in row 2 goes to the start address 1, so the addresses run 1, 2, 1, 2, 1 and the fifth cycle
// leaves 2 as the next one. A run stopped by the limit keeps that address in MicroCounter, where a
// finished run goes back to its start.
TEST_F(BatchRunTest, JvSeesTheStartAddressAndLoopsUntilTheLimit) {
  const std::string file = WriteRows({Row{}, Row{}, Row{.CA = JV}});
  ASSERT_EQ(Run({.files = {file}, .start = 1, .maxCycles = 5, .trace = TraceMode::Full}), kBatchOk);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1]["address"], 2);
  EXPECT_EQ(lines[1]["next"], 1);
  EXPECT_EQ(Result()["result"], "limit");
  EXPECT_EQ(Result()["cycles"], 5);
  EXPECT_EQ(Result()["MicroCounter"], 2);
  EXPECT_EQ(Result()["StopAddress"], 2);
}

// The limit is looked at before the first cycle: no row is fetched, no trace line is printed, and
// both addresses stay at the start.
TEST_F(BatchRunTest, ZeroCyclesStopsAtTheStart) {
  const std::string file = WriteRows({Row{.CA = J}});
  ASSERT_EQ(Run({.files = {file}, .start = 3, .maxCycles = 0, .trace = TraceMode::Full}), kBatchOk);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Result()["result"], "limit");
  EXPECT_EQ(Result()["cycles"], 0);
  EXPECT_EQ(Result()["MicroCounter"], 3);
  EXPECT_EQ(Result()["StopAddress"], 3);
}

TEST_F(BatchRunTest, SelfLoopRunsToTheDefaultLimit) {
  // BR is 0, so the jump in row 0 leads to itself and only the limit can end the run.
  const std::string file = WriteRows({Row{.CA = J}});
  ASSERT_EQ(Run({.files = {file}}), kBatchOk);
  EXPECT_EQ(Result()["result"], "limit");
  EXPECT_EQ(Result()["cycles"], 1000000);
}

TEST_F(BatchRunTest, TraceFollowsCallReturnAndRegisters) {
  // Row 0 stores 5 in R1 and calls row 3, which returns to row 1, which jumps to 4, past the end.
  // Row 2 is never reached; that leaves three cycles and a result line.
  const std::string file = WriteRows({Row{.BR = 3, .CA = JS, .ID = 3, .IS = 7, .B = 1, .D = 5},
                                      Row{.BR = 4, .CA = J}, Row{}, Row{.CA = RTN}});
  ASSERT_EQ(Run({.files = {file}, .trace = TraceMode::Full}), kBatchOk);
  ASSERT_EQ(lines.size(), 4u);
  const Json& call = lines[0];
  EXPECT_EQ(call["next"], 3);
  EXPECT_EQ(call["R"][1], 5);
  // The pointer starts at 3. The push puts the return address 1 in slot 3 and leaves the pointer
  // at 2, and the return in the next cycle brings it back to 3.
  EXPECT_EQ(call["StackPointer"], 2);
  EXPECT_EQ(call["AddressStack"], Json::parse("[0, 0, 0, 1, 0]"));
  EXPECT_EQ(call["PathMarks"], Json::parse(R"(["MarkOperandD", "MarkOperandZero", "MarkYFromF",
      "MarkRegWrite", "MarkNextFromBR", "MarkStackPush", "MarkRegWriteAddress"])"));
  EXPECT_EQ(lines[1]["address"], 3);
  EXPECT_EQ(lines[1]["next"], 1);
  EXPECT_EQ(lines[1]["StackPointer"], 3);
  EXPECT_EQ(lines[2]["next"], 4);
  EXPECT_EQ(Result()["result"], "finished");
  EXPECT_EQ(Result()["StopAddress"], 4);
  EXPECT_EQ(Result()["R"][1], 5);
}

TEST_F(BatchRunTest, LongTraceArrivesWhole) {
  const std::string file = WriteRows({Row{.CA = J}});
  ASSERT_EQ(Run({.files = {file}, .maxCycles = 3000, .trace = TraceMode::Full}), kBatchOk);
  ASSERT_EQ(lines.size(), 3001u);
  // Makes sure the output really is long, over 131072 bytes; the line count and the last cycle
  // number then show that nothing was lost or cut.
  EXPECT_GT(out.size(), size_t{1} << 17);
  EXPECT_EQ(lines[2999]["cycle"], 3000);
  EXPECT_EQ(Result()["cycles"], 3000);
}

struct FailureCase {
  const char* what;
  std::string bytes;  // empty name: no file at all
  int code;
};

TEST_F(BatchRunTest, ReadErrorsAndEmptyProgramsFail) {
  const std::vector<FailureCase> cases = {
      {"invalid number", "1\r\n0\r\nx\r\n", kBatchReadError},
      {"decimal point", "1.0\r\n", kBatchReadError},
      {"all zero", RowText(Row{.CA = 0, .ID = 0}), kBatchEmptyProgram},
      {"empty file", "", kBatchEmptyProgram},
      {"blanks only", " \r\n\t", kBatchEmptyProgram}};
  for (const FailureCase& c : cases) {
    const std::string file = Write("f.k04", c.bytes);
    EXPECT_EQ(Run({.files = {file}}), c.code) << c.what;
    // A failure prints one error object and no state, and stderr carries the same message after
    // the file name.
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(Keys(Result()), (std::vector<std::string>{"file", "result", "message"})) << c.what;
    EXPECT_EQ(Result()["file"], file) << c.what;
    EXPECT_EQ(Result()["result"], "error") << c.what;
    EXPECT_EQ(err, "k1804 run: " + file + ": " + Result()["message"].get<std::string>() + "\n")
        << c.what;
    if (c.code == kBatchEmptyProgram) {
      EXPECT_EQ(Result()["message"], "empty microprogram") << c.what;
    }
  }
  EXPECT_EQ(Run({.files = {(dir / "missing.k04").string()}}), kBatchReadError);
  EXPECT_NE(err.find("missing.k04: No such file or directory"), std::string::npos);
  // A directory is a read error too, told apart from a missing file by its message.
  EXPECT_EQ(Run({.files = {dir.string()}}), kBatchReadError);
  EXPECT_EQ(Result()["message"], "is a directory");
}

TEST_F(BatchRunTest, LoaderKeepsTheLowEightBitsAsSignedCells) {
  Simulation p;
  // Only the low eight bits count, read as signed: 257 becomes 257 - 256 = 1, and -129 becomes
  // -129 + 256 = 127.
  std::string bytes = "257 -1 2 -129";
  // Adds 36 ones to the four numbers above, 40 cells in all: row 0 takes 32 and row 1 the other 8,
  // so its cell 7 is 1, its cell 8 is still 0 and row 2 is untouched.
  for (int i = 4; i < 40; ++i) bytes += " 1";
  size_t cells = 0;
  ASSERT_TRUE(LoadBatchProgram(p, bytes, cells));
  EXPECT_EQ(cells, 40u);
  const auto& rows = p.store.ControlStore;
  EXPECT_EQ(rows[0][0], 1);
  EXPECT_EQ(rows[0][1], -1);
  EXPECT_EQ(rows[0][2], 2);
  EXPECT_EQ(rows[0][3], 127);
  EXPECT_EQ(rows[1][7], 1);
  EXPECT_EQ(rows[1][8], 0);
  EXPECT_EQ(rows[2], MicroWord{});
  EXPECT_TRUE(p.pathMarks[MarkNextFromExternal]);  // as for a named microprogram
}

TEST_F(BatchRunTest, PrepareSetsTheStartAsTheDialogDoes) {
  Simulation p;
  // Values a fresh start must wipe are put in first; without them the checks on the register and
  // the stack pointer below could pass with no reset done.
  p.machine.RegisterFile[3] = 9;
  p.machine.StackPointer = 0;
  PrepareBatchRun(p, 10);
  // 10 is 1010 in binary, and the bits are kept with the highest first.
  EXPECT_EQ(p.run.ExternalAddressBits, (std::array<uint8_t, 4>{1, 0, 1, 0}));
  EXPECT_EQ(p.machine.ExternalAddress, 10);
  EXPECT_EQ(p.machine.MicroCounter, 10);
  EXPECT_EQ(p.machine.RunStartAddress, 10);
  EXPECT_TRUE(p.run.RunStarted);
  EXPECT_EQ(p.machine.RegisterFile[3], 0);  // the data reset of a fresh start
  EXPECT_EQ(p.machine.StackPointer, 3);
}

// --- the command itself ---

struct Command {
  // The exit status, or -1 when the process did not end by a normal exit.
  int code;
  std::string out, err;
};

// Derives from the engine's fixture so that one test can write a file, run the binary on it and
// call Run on the same file.
class RunCommandTest : public BatchRunTest {
 protected:
  Command Shell(const std::string& args) {
    const std::string outFile = (dir / "stdout").string(), errFile = (dir / "stderr").string();
    // The shell does the redirection, so args is read by the shell as well and may hold several
    // options.
    const std::string command = std::string(K1804_BINARY) + " run " + args + " >" + outFile +
                                " 2>" + errFile;
    const int status = std::system(command.c_str());
    auto slurp = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outFile), slurp(errFile)};
  }
};

TEST_F(RunCommandTest, PrintsWhatTheEngineReports) {
  // With the start at 1, JV in row 1 leads back to row 1, so the run ends at its four cycles.
  // Reaching the limit still exits with 0.
  const std::string file = WriteRows({Row{}, Row{.CA = JV}});
  const Command c = Shell(file + " --start 1 --max-cycles 4 --trace");
  EXPECT_EQ(c.code, 0);
  ASSERT_EQ(Run({.files = {file}, .start = 1, .maxCycles = 4, .trace = TraceMode::Full}), 0);
  EXPECT_EQ(c.out, out);
  EXPECT_TRUE(c.err.empty());
}

TEST_F(RunCommandTest, ExitCodes) {
  EXPECT_EQ(Shell(WriteRows({Row{}})).code, 0);
  const Command missing = Shell((dir / "none.k04").string());
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.out,
            "{\"file\": \"" + (dir / "none.k04").string() +
                "\", \"result\": \"error\", \"message\": \"No such file or directory\"}\n");
  const Command empty = Shell(Write("zero.k04", RowText(Row{.CA = 0, .ID = 0})));
  EXPECT_EQ(empty.code, 3);
  EXPECT_EQ(empty.err, "k1804 run: " + (dir / "zero.k04").string() + ": empty microprogram\n");
  // A start of 16 is refused with a nonzero code and nothing on stdout, not even an error object
  // as for a bad file.
  const Command badStart = Shell(WriteRows({Row{}}) + " --start 16");
  EXPECT_NE(badStart.code, 0);
  EXPECT_TRUE(badStart.out.empty());
}

// --trace=changes: each line after the first holds "cycle" and what differs
// from the line before, so that laying it over the line before gives the full
// trace's line; the first and the final lines are the full trace's. Over the
// examples, one at a time and several together (each line then naming its file).
TEST_F(BatchRunTest, ChangesTraceIsTheFullTraceLessWhatStayed) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(K1804_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".k04") files.push_back(entry.path().string());
  // The directory is listed in no fixed order; sorting makes the combined run the same each time.
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 3u);
  std::vector<std::vector<std::string>> runs;
  for (const std::string& f : files) runs.push_back({f});
  // The last run takes all the files at once, which exercises the lines that carry a "file" key.
  runs.push_back(files);
  for (const auto& run : runs) {
    ASSERT_EQ(Run({.files = run, .maxCycles = 300, .trace = TraceMode::Full}), kBatchOk);
    // A copy, because the next Run clears lines.
    const std::vector<Json> full = lines;
    ASSERT_EQ(Run({.files = run, .maxCycles = 300, .trace = TraceMode::Changes}), kBatchOk);
    ASSERT_EQ(lines.size(), full.size());
    Json state;  // the full line the changes lay over, per file
    std::string file;
    size_t shorter = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Json& line = lines[i];
      const bool result = line.contains("result");
      const std::string lineFile = line.value("file", "");
      // A full line is due at the end of a run, when the file name changes and when no state is
      // held. The null state set after a result makes the line that follows it count as a first
      // one.
      if (result || lineFile != file || state.is_null()) {
        EXPECT_EQ(line, full[i]) << "line " << i << ": a first or a final line holds every key";
        state = result ? Json() : line;
        file = result ? "" : lineFile;
        continue;
      }
      std::vector<std::string> keys = Keys(line);
      // When a line names its file, that key comes first and "cycle" second.
      const size_t skip = lineFile.empty() ? 0 : 1;
      ASSERT_GT(keys.size(), skip);
      EXPECT_EQ(keys[skip], "cycle");
      Json laid = state;
      for (const auto& item : line.items()) {
        ASSERT_TRUE(laid.contains(item.key())) << item.key();
        // These two may stand in a line whatever their value; any other key must differ from the
        // line before to be there.
        if (item.key() != "cycle" && item.key() != "file") {
          EXPECT_NE(state[item.key()], item.value()) << "line " << i << " repeats " << item.key();
        }
        laid[item.key()] = item.value();
      }
      EXPECT_EQ(laid, full[i]) << "line " << i;
      // The keys it holds come in the full line's order.
      std::vector<std::string> order;
      for (const auto& item : full[i].items())
        if (line.contains(item.key())) order.push_back(item.key());
      EXPECT_EQ(keys, order) << "line " << i;
      shorter += line.size() < full[i].size();
      // Going on from the full trace's line, not from the laid one, keeps one wrong line from
      // making the later ones fail as well.
      state = full[i];
    }
    // Without this a changes trace that printed full lines throughout could pass wherever all the
    // values happened to change.
    EXPECT_GT(shorter, 0u) << "some line leaves keys out";
  }
}

}  // namespace
}  // namespace k1804
