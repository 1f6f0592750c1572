// k1804 check with expectation files of the second form: cases, random cases
// against a reference, requirements on the technique; the faults of such a
// file; and the outputs a teacher reads (names that cannot pass for a verdict,
// a csv a spreadsheet opens safely).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_in_folder.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// K1804_SOURCE_DIR has to be defined by the build. The tests copy out of this tree and write under
// dir alone, so the fixtures stay as they are.
const fs::path kFixtures = fs::path(K1804_SOURCE_DIR) / "tests" / "fixtures" / "check";

// Arguments such as "listing.txt" and "class" are relative, so these helpers rely on Shell running
// the command inside dir, the folder Write fills.
struct CheckCases : CommandInFolder {
  // A listing assembled by `k1804 asm` into the k04 file a student hands in.
  void Assemble(const std::string& listing, const fs::path& k04) {
    // The same listing.txt is overwritten on each call. It lies beside class/, not in it, so a
    // check of that folder does not meet it.
    Write(dir / "listing.txt", listing);
    fs::create_directories(k04.parent_path());
    const Command c = Shell("asm listing.txt -o " + Quoted(k04.string()));
    // ASSERT_EQ leaves Assemble alone, not the test that called it. After a failed assembly the
    // test runs on, and later mismatches may just follow from the missing k04 file.
    ASSERT_EQ(c.code, 0) << c.err;
  }

  // The task's folder copied in: its expectation files and reference, and
  // each of its listings but the reference assembled into class/.
  void TakeTask(const std::string& task) {
    // The iterator gives the entries in no fixed order. That does no harm, because each file is
    // handled by itself and the expected output lists a folder by name.
    for (const auto& entry : fs::directory_iterator(kFixtures / task)) {
      const fs::path name = entry.path().filename();
      // copy_file fails if the target exists, so a test can take a given task once, and two tasks
      // that share a file name cannot go into one folder. The copied reference.txt is what a
      // "reference reference.txt" line finds later.
      fs::copy_file(entry.path(), dir / name);
      if (name.extension() == ".txt" && name.stem() != "reference")
        Assemble(Slurp(entry.path()), dir / "class" / (name.stem().string() + ".k04"));
    }
    // The reference is handed in too, as right.k04. A task whose own solution breaks its cases or
    // requirements then shows up as a failing line.
    Assemble(Slurp(kFixtures / task / "reference.txt"), dir / "class" / "right.k04");
  }
};

// ---- a class against a task's files ----

TEST_F(CheckCases, EveryVerdictOfAClassNamesTheCaseOrTheRequirement) {
  TakeTask("larger");
  struct Run {
    std::string args;
    std::vector<std::string> lines;
  };
  // "R3=9 (12)" reads: 9 expected, 12 found. The cycle count in brackets after "fail" appears when
  // a value is wrong; a broken requirement alone leaves it out. The pair 15 and 1 exposes a
  // comparison by the top bit of the 4-bit difference: 12-5=7 has it clear and 3-9 wraps to 10
  // with it set, both giving the right choice, but 15-1=14 has it set as well and picks 1.
  const std::vector<Run> runs = {
      // What a student may try: the cases of the public file alone. A signed
      // comparison and a padded program pass it.
      {"--expect-file public.exp",
       {"class/constants.k04: fail (3 cycles): case D@0=3 D@1=9: R3=9 (12)",
        "class/copy.k04: fail (3 cycles): case D@0=3 D@1=9: R3=9 (3)",
        "class/endless.k04: unfinished: case D@0=12 D@1=5: no stop within 100000 cycles",
        "class/long.k04: pass (2 cases)", "class/right.k04: pass (2 cases)",
        "class/right_other.k04: pass (2 cases)", "class/signed.k04: pass (2 cases)",
        "7 files: 4 pass, 2 fail, 0 error, 1 unfinished"}},
      // With the teacher's file: every wrong program fails, a wrong value
      // before a requirement.
      {"--expect-file public.exp --expect-file teacher.exp",
       {"class/constants.k04: fail (3 cycles): case D@0=3 D@1=9: R3=9 (12); never executes "
        "CA=\"CJ CY\"",
        "class/copy.k04: fail (3 cycles): case D@0=3 D@1=9: R3=9 (3); never executes CA=\"CJ CY\"",
        "class/endless.k04: fail: case D@0=12 D@1=5: does not stop within 10 cycles",
        "class/long.k04: fail: 9 rows in use, at most 7", "class/right.k04: pass (24 cases)",
        "class/right_other.k04: pass (24 cases)",
        "class/signed.k04: fail (5 cycles): case D@0=15 D@1=1: R3=15 (1); never executes "
        "CA=\"CJ CY\"",
        "7 files: 2 pass, 5 fail, 0 error, 0 unfinished"}},
  };
  for (const Run& run : runs) {
    const Command c = Shell("check class " + run.args);
    EXPECT_EQ(Lines(c.out), run.lines) << run.args;
    // The passes in the class do not soften the exit code: one file that fails or does not finish
    // is enough for 1.
    EXPECT_EQ(c.code, 1) << run.args;
    EXPECT_EQ(c.err, "") << run.args;
  }
}

TEST_F(CheckCases, ASubroutineWrittenOutOrDoingWhatIsAvoidedFails) {
  TakeTask("quadruple");
  // inline.k04 and shift.k04 give no wrong value, so nothing but the technique fails them. Each
  // missing field value gets its own entry, joined by "; ", while a forbidden one also names the
  // row that executed it.
  const Command c = Shell("check class --expect-file teacher.exp");
  EXPECT_EQ(Lines(c.out),
            (std::vector<std::string>{
                "class/inline.k04: fail: case R1=3: never executes CA=JS; never executes CA=RTN",
                "class/right.k04: pass (9 cases)",
                "class/shift.k04: fail: case R1=3: executes ID=RB=2F (row 4)",
                "3 files: 1 pass, 2 fail, 0 error, 0 unfinished"}));
  EXPECT_EQ(c.code, 1);
}

TEST_F(CheckCases, JsonLinesCountTheCasesAndNameEachFailuresCase) {
  TakeTask("larger");
  const Command c = Shell(
      "check class --expect-file public.exp --expect-file teacher.exp --format jsonl");
  // Keyed by file name, so the checks below do not depend on the order of the output lines.
  std::map<std::string, Json> byName;
  for (const std::string& line : Lines(c.out)) {
    // Json is ordered_json, which keeps the keys as they were written. Plain nlohmann::json would
    // sort them, and the comparison of key order below would then prove nothing.
    const Json r = Json::parse(line);
    std::vector<std::string> keys;
    for (const auto& item : r.items()) keys.push_back(item.key());
    // All six keys are expected on each line, whatever the verdict. A value that does not apply is
    // null, so a reader need not test for a missing key.
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "verdict", "cycles", "cases", "failed",
                                              "message"}));
    byName[r["file"]] = r;
  }
  const Json& right = byName["class/right.k04"];
  EXPECT_EQ(right["verdict"], "pass");
  EXPECT_EQ(right["cases"], 24);
  EXPECT_EQ(right["cycles"], 6);  // the most of any case: R3 := R1 takes the jump
  // Key order counts in comparing ordered_json objects, so this also fixes the order of the fields
  // inside a failure. "actual" is null for a requirement that was never met, as there is no value
  // to show.
  EXPECT_EQ(byName["class/signed.k04"]["failed"], Json::parse(R"([
      {"name": "R3", "expected": 15, "actual": 1, "case": "D@0=15 D@1=1"},
      {"name": "uses", "expected": "CA=\"CJ CY\"", "actual": null, "case": "D@0=15 D@1=1"}])"));
  // A wrong value ends the run over the cases, so 3 of the 24 were run. A broken requirement does
  // not end it, as the counts of 24 below show.
  EXPECT_EQ(byName["class/signed.k04"]["cases"], 3);  // the failing case is the third
  EXPECT_EQ(byName["class/signed.k04"]["cycles"], 5);
  EXPECT_EQ(byName["class/long.k04"]["failed"], Json::parse(R"([
      {"name": "rows<=", "expected": 7, "actual": 9, "case": null}])"));
  EXPECT_EQ(byName["class/long.k04"]["cases"], 24);  // run, in case a value was wrong
  EXPECT_TRUE(byName["class/long.k04"]["cycles"].is_null());
  // Here "actual" is null because a program that does not stop has no cycle count to report.
  EXPECT_EQ(byName["class/endless.k04"]["failed"], Json::parse(R"([
      {"name": "cycles<=", "expected": 10, "actual": null, "case": "D@0=12 D@1=5"}])"));
  EXPECT_EQ(byName["class/endless.k04"]["cases"], 24);  // every case run: none had a wrong value
}

TEST_F(CheckCases, CsvSaysTheFailureAsTheTextLineDoes) {
  TakeTask("larger");
  const Command c = Shell(
      "check class/signed.k04 --expect-file public.exp --expect-file teacher.exp "
      "--format csv");
  // The byte order mark tells a spreadsheet that the text is UTF-8. It must stay a literal of its
  // own: a hex escape takes in all hex digits that follow, so "\xBFfile" would swallow the f. The
  // failure text holds quotes, so the field is quoted and each inner quote doubled; the comma at
  // the end leaves message empty.
  EXPECT_EQ(c.out,
            "\xEF\xBB\xBF"
            "file,verdict,cycles,failed,message\r\n"
            "class/signed.k04,fail,5,\"case D@0=15 D@1=1: R3=15 (1); never executes "
            "CA=\"\"CJ CY\"\"\",\r\n");
}

// ---- what a case sets ----

TEST_F(CheckCases, InputsReachTheRegistersQTheSwitchesAndTheDFields) {
  struct Case {
    std::string what, listing, exp, line;
  };
  // In the first entry R5=3 and Q=4 give 7, and 15+1 wraps to 0 while R5 and Q keep their presets.
  // In the second, EXT=2 sends JV in row 0 on to row 2, which makes two cycles and R3=2. In the
  // third, R3=4 shows that the rest of row 0 survived, and the input 0 is really set, not taken as
  // absent, so R3 is 0 where 9 was expected.
  const std::vector<Case> cases = {
      {"R5 and Q preset before the first cycle", "IS=\"A Q\" IF=R+S+C0 ID=RB=F A=5 B=3 CA=CONT\n",
       "inputs R5 Q\ncase 3 4 -> R3=7\ncase 15 1 -> R3=0 R5=15 Q=1\n", "p.k04: pass (2 cases)"},
      {"EXT read by JV while the run starts at 0",
       "CA=JV\nIS=\"D 0\" ID=RB=F B=3 D=1 CA=J BR=15\nIS=\"D 0\" ID=RB=F B=3 D=2 CA=J BR=15\n",
       "inputs EXT\ncase 1 -> R3=1\ncase 2 -> R3=2 cycles=2\n", "p.k04: pass (2 cases)"},
      {"D@N changes only the D field of row N", "IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n",
       "inputs D@0\ncase 4 -> R3=4\ncase 0 -> R3=9\n",
       "p.k04: fail (1 cycle): case D@0=0: R3=9 (0)"},
      {"a case's own value wins over the file's", "IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n",
       "R3=1\ninputs D@0\ncase 4 -> R3=4\n", "p.k04: pass (1 case)"},
      {"the file's values are checked in every case", "IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n",
       "Q=1\ninputs D@0\ncase 4 -> R3=4\n", "p.k04: fail (1 cycle): case D@0=4: Q=1 (0)"},
      {"a file of the first form is one case, as before", "IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n",
       "R3=9\n", "p.k04: pass (1 cycle)"},
  };
  for (const Case& c : cases) {
    // p.k04 and t.exp are written anew for each entry, so nothing of the entry before carries
    // over.
    Assemble(c.listing, dir / "p.k04");
    Write(dir / "t.exp", c.exp);
    const Command run = Shell("check p.k04 --expect-file t.exp");
    // at(0) throws when the command printed nothing, which fails the test, where [0] would be
    // undefined behaviour. The summary line after it is not compared.
    EXPECT_EQ(Lines(run.out).at(0), c.line) << c.what << "\n" << run.err;
  }
}

// The file's values, then the case's, then the command line's: the last one
// given wins, as in the first form.
TEST_F(CheckCases, TheCommandLineWinsOverTheCaseAndTheCaseOverTheFile) {
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n", dir / "p.k04");
  Write(dir / "t.exp", "R3=1\ninputs D@0\ncase 4 -> R3=4\n");
  EXPECT_EQ(Lines(Shell("check p.k04 --expect-file t.exp").out).at(0), "p.k04: pass (1 case)");
  EXPECT_EQ(Lines(Shell("check p.k04 --expect-file t.exp --expect R3=7").out).at(0),
            "p.k04: fail (1 cycle): case D@0=4: R3=7 (4)");
  // A file of the first form beside one with cases: its one run has no inputs to name.
  Write(dir / "first.exp", "R3=5\n");
  // first.exp sets no input, so its run keeps D=9 and misses the 5. The case in t.exp would pass.
  EXPECT_EQ(Lines(Shell("check p.k04 --expect-file first.exp --expect-file t.exp").out).at(0),
            "p.k04: fail (1 cycle): R3=5 (9)");
  // The command line's R3=9 replaces the expectation in both files. The run of first.exp now
  // passes with 9, and the case, which yields 4, is the one that fails.
  EXPECT_EQ(Lines(Shell("check p.k04 --expect-file t.exp --expect-file first.exp --expect "
                        "R3=9")
                      .out)
                .at(0),
            "p.k04: fail (1 cycle): case D@0=4: R3=9 (4)");
}

TEST_F(CheckCases, TheSeedOfTheCommandLineWinsOverTheFilesAndDrawsAnotherSet) {
  TakeTask("larger");
  Write(dir / "random.exp",
        "inputs D@0 D@1\nrandom 3\nseed 7\nreference reference.txt\ncompare R3\n");
  // Wrong in most cases: the first random case fails, and names its inputs.
  const std::string args = "check class/copy.k04 class/constants.k04 --expect-file random.exp";
  // The seed given here equals the one in the file, so the drawn cases, and with them the whole
  // output, must be the same.
  const Command fileSeed = Shell(args), sameSeed = Shell(args + " --seed 7");
  EXPECT_EQ(fileSeed.out, sameSeed.out);
  EXPECT_EQ(fileSeed.code, 1);
  bool differs = false;
  // The seeds tried are 9 to 13, never the file's 7. One other seed might by chance lead to the
  // same output, so up to five are tried and the first difference ends the loop.
  for (int seed = 1; seed <= 5 && !differs; ++seed)
    differs = Shell(args + " --seed " + std::to_string(8 + seed)).out != fileSeed.out;
  EXPECT_TRUE(differs) << fileSeed.out;
  // right.k04 was assembled from the reference itself, so it passes whatever the seed draws.
  EXPECT_EQ(Shell("check class/right.k04 --expect-file random.exp --seed 123").out,
            "class/right.k04: pass (3 cases)\n1 file: 1 pass, 0 fail, 0 error, 0 unfinished\n");
}

TEST_F(CheckCases, AReferenceMayBeAK04FileNamedRelativeToTheExpectationFile) {
  TakeTask("larger");
  fs::create_directories(dir / "hidden");
  // The solution exists under this name in hidden/ alone, while the command runs in dir. It is
  // found only if the path is taken from the folder of t.exp. TakeTask must come first, since it
  // makes right.k04.
  fs::copy_file(dir / "class" / "right.k04", dir / "hidden" / "solution.k04");
  Write(dir / "hidden" / "t.exp",
        "inputs D@0 D@1\nrandom 30\nreference solution.k04\ncompare R3 result\n");
  EXPECT_EQ(Lines(Shell("check class/right_other.k04 --expect-file hidden/t.exp").out).at(0),
            "class/right_other.k04: pass (30 cases)");
}

// ---- faults of the expectation file ----

TEST_F(CheckCases, AFaultOfTheExpectationFileIsAUsageErrorNamingItsLine) {
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n", dir / "p.k04");
  Write(dir / "endless.k04", Slurp(dir / "p.k04"));
  // Row 0 jumps to itself, so this program never stops. As a reference it runs into the cycle
  // limit.
  Assemble("CA=J BR=0\n", dir / "endless.k04");
  Write(dir / "broken.txt", "CA=NOWHERE\n");
  struct Case {
    std::string exp, message;
  };
  const std::vector<Case> cases = {
      {"frobnicate 3", "t.exp:1: unknown word 'frobnicate'"},
      {"R3=1\n\ncase 1 2", "t.exp:3: a case needs an inputs line before it"},
      {"inputs D@0\ncase 1 2 -> R3=1", "t.exp:2: the case gives 2 values for 1 inputs"},
      {"inputs D@16", "t.exp:1: unknown input 'D@16'"},
      {"inputs R3 r3", "t.exp:1: input R3 given twice"},
      {"inputs D@0\ncase 16 -> R3=1", "t.exp:2: an input's value is 0 to 15, not '16'"},
      {"inputs D@0\ncase 1 ->", "t.exp:2: nothing after '->'"},
      {"inputs D@0\ncase 1 -> R3=x", "t.exp:2: R3 takes a whole number"},
      {"inputs D@0\nrandom 5", "t.exp:2: random cases take their values from a reference"},
      {"inputs D@0\nrandom many", "t.exp:2: random takes a number of cases"},
      {"inputs D@0\ncase 3", "t.exp:2: a case without '->' takes its values from a reference"},
      {"seed x", "t.exp:1: seed takes a whole number"},
      {"reference missing.txt\ninputs D@0\ncase 1", "t.exp:1: reference missing.txt: "},
      {"reference broken.txt\ninputs D@0\ncase 1", "t.exp:1: reference broken.txt: broken.txt:1:"},
      {"inputs D@0\ncase 1\nreference endless.k04",
       "t.exp:3: reference endless.k04 does not stop within 100000 cycles in case D@0=1"},
      {"compare R9-R2", "t.exp:1: 'R9-R2' runs backwards"},
      {"compare R3 Frob", "t.exp:1: unknown name 'Frob'"},
      {"uses XX=1", "t.exp:1: unknown field 'XX'"},
      {"avoids CA=NOWHERE", "t.exp:1: 'CA=NOWHERE' is not a value of CA"},
      {"uses CA=\"CJ CY", "t.exp:1: a quote is not closed"},
      {"uses", "t.exp:1: uses takes FIELD=VALUE"},
      {"rows<=x", "t.exp:1: rows<= takes a whole number"},
      {"cycles <= ", "t.exp:1: cycles<= takes a whole number"},
  };
  for (const Case& c : cases) {
    Write(dir / "t.exp", c.exp);
    const Command run = Shell("check p.k04 --expect-file t.exp");
    // Code 2 keeps a faulty expectation file apart from a failing program, which gives 1. p.k04
    // itself is sound, so the fault can come from t.exp or its reference alone.
    EXPECT_EQ(run.code, 2) << c.exp;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.exp << "\n" << run.err;
    // No verdict may be printed, or a fault in the teacher's file would look like a result for the
    // student.
    EXPECT_EQ(run.out, "") << c.exp;
  }
}

// ---- what the teacher reads ----

TEST_F(CheckCases, ANameCannotPassForAVerdict) {
  // This program leaves 9 in R3 and must fail R3=1, though its name reads like a passing line.
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n", dir / "class" / "x: pass (1 cycle).k04");
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=1 CA=CONT\n", dir / "class" / "ok.k04");
  Write(dir / "class" / "line\n: pass.k04", "not a program");
  const Command c = Shell("check class --expect R3=1");
  // The colon and the newline in a name come out as \x3a and \x0a, so a name stays on one line and
  // the first ": " after it starts the verdict.
  EXPECT_EQ(Lines(c.out),
            (std::vector<std::string>{"class/line\\x0a\\x3a pass.k04: error: not a k04 file: "
                                      "invalid number after 0 cells",
                                      "class/ok.k04: pass (1 cycle)",
                                      "class/x\\x3a pass (1 cycle).k04: fail (1 cycle): R3=1 (9)",
                                      "3 files: 1 pass, 1 fail, 1 error, 0 unfinished"}));
  // Counting the lines that say pass counts the passes.
  size_t passes = 0;
  // Each line adds at most 1. The summary does not count, since it has a number between the colon
  // and "pass".
  for (const std::string& line : Lines(c.out)) passes += line.find(": pass") != std::string::npos;
  EXPECT_EQ(passes, 1u);
}

TEST_F(CheckCases, ACsvFieldThatASpreadsheetWouldRunIsWrittenAsText) {
  std::string names;
  // The first four names start with a character that can open a formula and get an apostrophe in
  // front. "a=1.k04" has its = further in and must come out unchanged.
  for (const std::string name : {"=HYPERLINK(1).k04", "+1.k04", "-1.k04", "@SUM.k04", "a=1.k04"}) {
    Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n", dir / name);
    names += " " + Quoted(name);
  }
  // Without the "--" the name -1.k04 would be read as an option. Files named one by one are
  // reported in the order given: sorted by name, "+1.k04" would come before "=HYPERLINK(1).k04".
  const Command c = Shell("check --format csv --expect R3=1 --" + names);
  EXPECT_EQ(c.out,
            "\xEF\xBB\xBF"
            "file,verdict,cycles,failed,message\r\n"
            "'=HYPERLINK(1).k04,fail,1,R3=1 (9),\r\n"
            "'+1.k04,fail,1,R3=1 (9),\r\n"
            "'-1.k04,fail,1,R3=1 (9),\r\n"
            "'@SUM.k04,fail,1,R3=1 (9),\r\n"
            "a=1.k04,fail,1,R3=1 (9),\r\n");
}

TEST_F(CheckCases, OneCycleIsSaidInTheSingular) {
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\nIS=\"D 0\" ID=RB=F B=4 D=9 CA=CONT\n",
           dir / "two.k04");
  Assemble("CA=J BR=0\n", dir / "endless.k04");
  Write(dir / "one.exp", "cycles<=1\n");
  struct Case {
    std::string args, line;
  };
  // --max-cycles is the limit of the run, so reaching it is "unfinished"; cycles<= is a
  // requirement, so exceeding it is "fail". The last entry expects result=limit, which makes
  // reaching the limit the wanted end, and R3 is then compared after that one cycle.
  const std::vector<Case> cases = {
      {"endless.k04 --max-cycles 1", "endless.k04: unfinished: no stop within 1 cycle"},
      {"endless.k04 --expect-file one.exp", "endless.k04: fail: does not stop within 1 cycle"},
      {"two.k04 --expect-file one.exp", "two.k04: fail: stops after 2 cycles, at most 1"},
      {"two.k04 --max-cycles 1 --expect 'result=limit R3=1'", "two.k04: fail (1 cycle): R3=1 (9)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(Shell("check " + c.args).out).at(0), c.line);
}

// rows<= and cycles<= hold at their bound and fail one below it.
TEST_F(CheckCases, ALimitOfTheTechniqueHoldsAtItsBoundAndFailsOneBelow) {
  // Two rows run one after the other, so both the rows in use and the cycles are 2.
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\nIS=\"D 0\" ID=RB=F B=4 D=9 CA=CONT\n",
           dir / "two.k04");
  Write(dir / "at.exp", "rows<=2\ncycles<=2\n");
  Write(dir / "rows.exp", "rows<=1\n");
  Write(dir / "cycles.exp", "cycles<=1\n");
  struct Case {
    std::string file, line;
  };
  // at.exp has no inputs line, so its pass names the cycles instead of a number of cases.
  const std::vector<Case> cases = {
      {"at.exp", "two.k04: pass (2 cycles)"},
      {"rows.exp", "two.k04: fail: 2 rows in use, at most 1"},
      {"cycles.exp", "two.k04: fail: stops after 2 cycles, at most 1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lines(Shell("check two.k04 --expect-file " + c.file).out).at(0), c.line) << c.file;
}

TEST_F(CheckCases, WithoutExpectationsTheTextSaysThatNothingWasChecked) {
  Assemble("IS=\"D 0\" ID=RB=F B=3 D=9 CA=CONT\n", dir / "p.k04");
  const Command text = Shell("check p.k04");
  // The notice goes to stderr, so stdout keeps the usual form and the exit code stays 0.
  EXPECT_EQ(text.out, "p.k04: pass (1 cycle)\n1 file: 1 pass, 0 fail, 0 error, 0 unfinished\n");
  EXPECT_NE(text.err.find("nothing is checked"), std::string::npos) << text.err;
  EXPECT_EQ(text.code, 0);
  // Requirements alone are something checked; jsonl and csv are read by
  // programs and say nothing on stderr.
  Write(dir / "t.exp", "rows<=1\n");
  EXPECT_EQ(Shell("check p.k04 --expect-file t.exp").err, "");
  EXPECT_EQ(Shell("check p.k04 --format jsonl").err, "");
}

}  // namespace
}  // namespace k1804
