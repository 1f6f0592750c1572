// k1804 check on a class of files, the conventions every command keeps
// (usage errors, --version, failed writes), and run's several files and "-".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch_input.h"
#include "command_in_folder.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// An absolute path into the source tree, so the examples are found whatever folder the test binary
// is started from.
const fs::path kExamples = fs::path(K1804_SOURCE_DIR) / "examples";

// A k04 file of these cells, one a line.
std::string Cells(const std::string& bits) {
  // std::string(1, bit) turns the char into a string first; adding a char to a literal would be
  // pointer arithmetic. Cells("01") gives "0\r\n1\r\n", so one command of 32 cells takes 96 bytes.
  std::string text;
  for (char bit : bits) text += std::string(1, bit) + "\r\n";
  return text;
}

// J 0 at address 0: BR=0, CA=1.
const std::string kEndless = Cells("00000001" + std::string(24, '0'));

// Hands out example programs as text. Most tests write that text into their own folder under a
// short name, so the output they compare holds "loop.k04" and not a path that differs between
// machines.
struct CliTest : CommandInFolder {
  std::string Example(const std::string& name) { return Slurp(kExamples / name); }
};

// --- the class ---

struct ClassFile {
  // Without the folder and before escaping; Shown() makes the printed form of it.
  std::string name;  // as sorted by byte order
  std::string verdict;
  std::string message;  // "" for none
};

// The expected list stays empty until MakeClass() has run, so each test calls it first and then
// walks the output and the list side by side.
struct CheckClass : CliTest {
  std::vector<ClassFile> expected;

  // A class as a teacher gets it: good and wrong programs, and every kind of
  // file that is not a program. R2=15 is the exercise (count_loop's result).
  void MakeClass() {
    // The folder is not created beforehand: Write has to make the missing parents, here and for
    // "deeper" below.
    const fs::path c = dir / "class";
    const std::string good = Example("count_loop.k04");
    Write(c / "good.k04", good);
    // The extension in capitals has to be taken as a k04 file too.
    Write(c / "UPPER.K04", good);
    Write(c / "Иван Петров.k04", good);
    // A quote and a comma in one name force the CSV output both to quote the field and to double
    // the quote.
    Write(c / "quote\"comma,.k04", good);
    // The literal is in two pieces because a hex escape takes every hex digit that follows, and
    // the b of "byte" is one. The byte 0xff occurs nowhere in valid UTF-8.
    Write(c / "bad\xff"
              "byte.k04",
          good);
    // A program that does finish, but with R2=2. That makes it a fail, not an error.
    Write(c / "wrong.k04", Example("subroutine.k04"));
    Write(c / "empty.k04", "");
    // Two whole commands of 32 zero cells: well formed as cells, yet reported as an empty
    // microprogram, unlike the file of no bytes above.
    Write(c / "zeros.k04", Cells(std::string(64, '0')));
    Write(c / "garbage.k04", "hello, world\n");
    Write(c / "listing.k04", Example("count_loop.txt"));
    // The length is given because the text holds NUL bytes; without it the string would end at the
    // first one, after 7 bytes instead of 10.
    Write(c / "binary.k04", std::string("\x7f"
                                        "ELF\x02\x01\x01\0\0\0",
                                        10));
    // One byte over the limit, the smallest size that must be refused.
    Write(c / "huge.k04", std::string(kMaxInputBytes + 1, '0'));
    Write(c / "endless.k04", kEndless);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a check
    // that opened it that way would hang. If mkfifo fails, ASSERT_EQ leaves only MakeClass(); the
    // list is then still empty and the size checks in the tests fail.
    ASSERT_EQ(::mkfifo((c / "fifo.k04").c_str(), 0644), 0);
    // A folder whose name ends like a program is listed as an error, neither skipped nor searched.
    fs::create_directories(c / "folder.k04");
    Write(c / "notes.txt", "not a k04 file: not listed");
    Write(c / "deeper" / "below.k04", good);  // not below the folder
    // In byte order capitals come before small letters and Cyrillic, which starts at 0xd0, comes
    // last. The tests below use fixed places in this list, such as 3 for empty.k04 and 12 for
    // wrong.k04, and the summary counts 5, 1, 8 and 1. A file added above means a new entry here
    // and a change to those numbers.
    expected = {
        {"UPPER.K04", "pass", ""},
        {"bad\xff"
         "byte.k04",
         "pass", ""},
        {"binary.k04", "error", "binary data, not a k04 file"},
        {"empty.k04", "error", "empty file"},
        {"endless.k04", "unfinished", "no stop within 100000 cycles"},
        {"fifo.k04", "error", "is a FIFO, not a k04 file"},
        {"folder.k04", "error", "is a directory"},
        {"garbage.k04", "error", "not a k04 file: invalid number after 0 cells"},
        {"good.k04", "pass", ""},
        {"huge.k04", "error", "larger than 1 MB, not a k04 file"},
        {"listing.k04", "error", "a listing, not a k04 file (k1804 asm makes one of it)"},
        {"quote\"comma,.k04", "pass", ""},
        {"wrong.k04", "fail", ""},
        {"zeros.k04", "error", "empty microprogram"},
        {"Иван Петров.k04", "pass", ""},
    };
  }
  // Uses the program's own EscapeFileName, so a comparison with it shows that a command escapes
  // names, not that the escapes are right. The FileNames test at the end checks those against
  // literals.
  static std::string Shown(const std::string& name) { return EscapeFileName("class/" + name); }
};

TEST_F(CheckClass, JsonLinesGiveOneResultPerFileInOrder) {
  MakeClass();
  // One file that does not pass is enough for exit code 1. Bad files are results of the check, so
  // nothing goes to stderr.
  const Command c = Shell("check class --expect R2=15 --format jsonl");
  EXPECT_EQ(c.code, 1);
  EXPECT_TRUE(c.err.empty()) << c.err;
  const std::vector<std::string> lines = Lines(c.out);
  ASSERT_EQ(lines.size(), expected.size()) << c.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Json r = Json::parse(lines[i]);
    // The order of the keys is part of the format. It can be tested because ordered_json keeps
    // them as read; plain nlohmann::json would sort them.
    std::vector<std::string> keys;
    for (const auto& item : r.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "verdict", "cycles", "cases", "failed",
                                              "message"}));
    // A file in error was never run and counts no case. An unfinished one was run, so it counts 1
    // and has a cycle count as well.
    EXPECT_EQ(r["cases"], expected[i].verdict == "error" ? 0 : 1) << lines[i];
    EXPECT_EQ(r["file"], Shown(expected[i].name));
    EXPECT_EQ(r["verdict"], expected[i].verdict) << lines[i];
    // No message is null in JSON, while the CSV output leaves the field empty.
    if (expected[i].message.empty())
      EXPECT_TRUE(r["message"].is_null()) << lines[i];
    else
      EXPECT_EQ(r["message"], expected[i].message);
    if (expected[i].verdict == "error")
      EXPECT_TRUE(r["cycles"].is_null());
    else
      EXPECT_TRUE(r["cycles"].is_number_unsigned());
  }
  // Place 12 is wrong.k04 and place 4 is endless.k04. The ASSERT on the size above keeps these
  // indexes within the list.
  const Json wrong = Json::parse(lines[12]);
  EXPECT_EQ(wrong["cycles"], 8);
  EXPECT_EQ(wrong["failed"],
            Json::parse(R"([{"name": "R2", "expected": 15, "actual": 2, "case": null}])"));
  EXPECT_EQ(Json::parse(lines[4])["cycles"], 100000);
  // The invalid byte is written out as an escape, not lost or replaced.
  EXPECT_NE(lines[1].find(R"("class/bad\\xffbyte.k04")"), std::string::npos) << lines[1];
}

// RFC 4180: quoted where needed, quotes doubled, CRLF.
std::vector<std::string> CsvFields(const std::string& row) {
  // Splits one row, given without its CRLF. Starting with one empty field means that n commas
  // outside quotes give n + 1 fields, so a row ending in a comma still has its empty last field.
  // For example, "a""b,c",d gives a"b,c and d.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char ch = row[i];
    // Must come before the test for a single quote. Otherwise a doubled quote would close and
    // reopen the field and the character would be lost.
    if (quoted && ch == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (ch == '"') {
      // An opening or closing quote only switches the state and is not part of the field.
      quoted = !quoted;
    } else if (ch == ',' && !quoted) {
      // A comma inside quotes does not get here; it is added to the field as an ordinary
      // character.
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  return fields;
}

TEST_F(CheckClass, CsvGivesAHeaderAndOneRowPerFile) {
  MakeClass();
  // The shell quotes keep both expectations in one argument. Three jobs must still give the rows
  // in the order of the list.
  const Command c = Shell("check class --expect 'R2=15 Y=15' --format csv --jobs 3");
  EXPECT_EQ(c.code, 1);
  // Splits at CRLF without regard to quotes, which works because control characters in names are
  // written as escapes. Text after the last CRLF would be dropped without notice, so the size
  // check below makes sure there is none.
  std::vector<std::string> rows;
  for (size_t start = 0, end; (end = c.out.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    rows.push_back(c.out.substr(start, end - start));
  ASSERT_EQ(rows.size(), expected.size() + 1) << c.out;
  EXPECT_EQ(c.out.size(), c.out.rfind("\r\n") + 2);
  // A byte-order mark first, so that a spreadsheet reads the names as UTF-8.
  EXPECT_EQ(rows[0],
            "\xEF\xBB\xBF"
            "file,verdict,cycles,failed,message");
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::vector<std::string> f = CsvFields(rows[i + 1]);
    // Stops here if a comma was split wrongly, before f[4] is read.
    ASSERT_EQ(f.size(), 5u) << rows[i + 1];
    EXPECT_EQ(f[0], Shown(expected[i].name));
    EXPECT_EQ(f[1], expected[i].verdict);
    EXPECT_EQ(f[4], expected[i].message);
  }
  // The header is row 0, so rows are one further on than the list: place 11 is row 12. The two
  // empty fields at the end are failed and message.
  EXPECT_EQ(rows[12], "\"class/quote\"\"comma,.k04\",pass,17,,");
  // Each failure shows the expected value and then the actual one in brackets. They are joined by
  // a semicolon, so the field needs no quotes.
  EXPECT_EQ(rows[13], "class/wrong.k04,fail,8,R2=15 (2); Y=15 (12),");
}

TEST_F(CheckClass, TextGivesALinePerFileAndASummary) {
  MakeClass();
  const Command c = Shell("check class --expect R2=15 --format text");
  EXPECT_EQ(c.code, 1);
  const std::vector<std::string> lines = Lines(c.out);
  ASSERT_EQ(lines.size(), expected.size() + 1) << c.out;
  // rfind with position 0 looks only at the start of the line, so this asks whether the line
  // begins with the name and verdict.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(lines[i].rfind(Shown(expected[i].name) + ": " + expected[i].verdict, 0), 0u)
        << lines[i];
  EXPECT_EQ(lines[8], "class/good.k04: pass (17 cycles)");
  EXPECT_EQ(lines[12], "class/wrong.k04: fail (8 cycles): R2=15 (2)");
  EXPECT_EQ(lines[3], "class/empty.k04: error: empty file");
  EXPECT_EQ(lines.back(), "15 files: 5 pass, 1 fail, 8 error, 1 unfinished");
}

TEST_F(CheckClass, OrderAndResultsDoNotDependOnTheNumberOfJobs) {
  MakeClass();
  const fs::path many = dir / "many";
  // Every third file, from s0 to s39, is the wrong program: 14 fail and 26 pass. With mixed
  // results, one that lands on the wrong file changes the output.
  for (int i = 0; i < 40; ++i)
    Write(many / ("s" + std::to_string(i) + ".k04"),
          Example(i % 3 ? "count_loop.k04" : "subroutine.k04"));
  const std::string args = "check class many class/good.k04 --expect R2=15 --format jsonl";
  const Command one = Shell(args + " --jobs 1");
  const Command several = Shell(args + " --jobs 7");
  // 15 from the class, 40 from the second folder and 1 for class/good.k04. That file is named as
  // well as found in its folder, and it is reported both times.
  EXPECT_EQ(Lines(one.out).size(), expected.size() + 40 + 1);
  EXPECT_EQ(one.out, several.out);
  EXPECT_EQ(Shell(args).out, one.out);  // every core
}

// --- expectations ---

TEST_F(CliTest, ExpectationsAreCheckedByName) {
  Write(dir / "loop.k04", Example("count_loop.k04"));  // R2=15 Y=15 after 17 cycles, latch Z=1 CY=1
  Write(dir / "sub.k04", Example("subroutine.k04"));   // nested calls: the stack held 2 under 6
  Write(dir / "endless.k04", kEndless);
  // The failed list starts as an empty array, not null, because that is what the output holds when
  // nothing failed. Rows that pass or stay unfinished leave it so.
  struct Case {
    std::string args;
    std::string verdict;
    Json failed = Json::array();
  };
  // Values may be decimal, hex or binary, names ignore case, and repeated --expect options add up.
  // The loop needs 17 cycles, so a limit of 10 leaves it unfinished, unless result=limit is itself
  // expected: then stopping at the limit is a pass.
  const std::vector<Case> cases = {
      {"loop.k04", "pass"},
      {"loop.k04 --expect 'R2=15 Y=0x0F cycles=17 result=finished'", "pass"},
      {"loop.k04 --expect 'r2=0b1111 statuslatch.cy=1 StatusLatch.Z=1 StackPointer=3'", "pass"},
      {"loop.k04 --expect R2=3 --expect Q=1", "fail",
       Json::parse(
           R"([{"name": "R2", "expected": 3, "actual": 15, "case": null},
               {"name": "Q", "expected": 1, "actual": 0, "case": null}])")},
      {"loop.k04 --expect 'R2=3 R2=15'", "pass"},  // the last one given counts
      {"loop.k04 --expect result=limit", "fail",
       Json::parse(
           R"([{"name": "result", "expected": "limit", "actual": "finished", "case": null}])")},
      {"loop.k04 --max-cycles 10", "unfinished"},
      {"loop.k04 --max-cycles 10 --expect 'result=limit cycles=10'", "pass"},
      {"loop.k04 --start 4 --expect 'cycles=1 MicroCounter=4 StopAddress=5'", "pass"},
      {"sub.k04 --expect 'AddressStack3=2 AddressStack2=6 AddressStack0=0'", "pass"},
      {"endless.k04 --max-cycles 50 --expect 'result=limit cycles=50 MicroCounter=0'", "pass"},
  };
  for (const Case& c : cases) {
    const Command run = Shell("check " + c.args + " --format jsonl");
    // One file gives one line. This is checked first because the parse below takes the whole
    // output as a single JSON value.
    ASSERT_EQ(Lines(run.out).size(), 1u) << c.args << run.err;
    const Json r = Json::parse(run.out);
    EXPECT_EQ(r["verdict"], c.verdict) << c.args;
    EXPECT_EQ(r["failed"], c.failed) << c.args;
    EXPECT_EQ(run.code, c.verdict == "pass" ? 0 : 1) << c.args;
  }
}

TEST_F(CliTest, ExpectationsFromAFileAndFromAListing) {
  Write(dir / "loop.k04", Example("count_loop.k04"));
  // Covers the file format in one go: a comment line, a comment after a value, a blank line, two
  // pairs on a line, and both kinds of line end.
  Write(dir / "task.exp", "# the counting loop\nR2=15   # the sum\n\nY=15 cycles=17\r\nstart=0\n");
  EXPECT_EQ(Shell("check loop.k04 --expect-file task.exp").code, 0);
  // In a file, start is a setting and not something to compare: it moves the first address to 4,
  // from where the loop ends after 1 cycle. With --start 0 the run takes 17 cycles again, so
  // cycles=1 fails. As an --expect option, start is an unknown name.
  Write(dir / "late.exp", "start=4\ncycles=1\n");
  EXPECT_EQ(Shell("check loop.k04 --expect-file late.exp").code, 0);
  EXPECT_EQ(Shell("check loop.k04 --expect-file late.exp --start 0").code,
            1);  // the command line wins
  Write(dir / "loop.txt", Example("count_loop.txt"));
  EXPECT_EQ(Shell("check loop.k04 --expect-from loop.txt").code, 0);
  Write(dir / "sub.k04", Example("subroutine.k04"));
  // The listing of another program: all three of its expectations fail, and they are shown in one
  // line with the actual values.
  const Command c = Shell("check sub.k04 --expect-from loop.txt");
  EXPECT_EQ(c.code, 1);
  EXPECT_EQ(c.out,
            "sub.k04: fail (8 cycles): cycles=17 (8); R2=15 (2); Y=15 (12)\n"
            "1 file: 0 pass, 1 fail, 0 error, 0 unfinished\n");
  // Every example passes its own listing's expectations.
  for (const char* name :
       {"add_with_carry", "count_loop", "shift_through_q", "status_latch", "subroutine"}) {
    // Full paths into the source tree, quoted because that folder's name may hold spaces.
    const fs::path base = kExamples / name;
    EXPECT_EQ(Shell("check " + Quoted(base.string() + ".k04") + " --expect-from " +
                    Quoted(base.string() + ".txt"))
                  .code,
              0)
        << name;
  }
}

// --- usage errors, every command ---

TEST_F(CliTest, UsageErrorsExitWithTwoAndSayWhy) {
  Write(dir / "loop.k04", Example("count_loop.k04"));
  Write(dir / "plain.txt", "no expectations here\n");
  struct Case {
    std::string args;
    std::string said;  // a part of stderr
  };
  // A near miss of a command gets a suggestion, a word like none of them gets the list. The cycle
  // limit with twenty nines is above 2^64 - 1, the largest value allowed, and 1e6 is refused
  // because it is not written as a whole number.
  const std::vector<Case> cases = {
      {"rn loop.k04", "Did you mean 'run'?"},
      {"chek loop.k04", "Did you mean 'check'?"},
      {"frobnicate", "The commands are run, check, dis, asm, script, backups, restore, labs."},
      {"bakups", "Did you mean 'backups'?"},
      {"backups now", "now"},
      {"restore", "N is required"},
      {"--bogus", "--bogus"},
      {"--ui tty", "--ui"},
      {"run", "file is required"},
      {"run loop.k04 --max-cycles 0", "at least 1"},
      {"run loop.k04 --max-cycles -1", "at least 1"},
      {"run loop.k04 --max-cycles 99999999999999999999", "at most 18446744073709551615"},
      {"run loop.k04 --max-cycles 1e6", "at least 1"},
      {"run loop.k04 --start 16", "--start"},
      {"run loop.k04 --trace=sometimes", "--trace"},
      {"run loop.k04 --tarce", "--tarce"},
      {"check", "path is required"},
      {"check nowhere.k04", "nowhere.k04"},
      {"check loop.k04 --format xml", "--format"},
      {"check loop.k04 --jobs 0", "--jobs"},
      {"check loop.k04 --max-cycles 0", "at least 1"},
      {"check loop.k04 --expect R16=1", "unknown name 'R16'; the names are result cycles"},
      {"check loop.k04 --expect R2", "'R2' is not NAME=VALUE"},
      {"check loop.k04 --expect R2=fifteen", "R2 takes a whole number"},
      {"check loop.k04 --expect result=crashed", "result is finished or limit"},
      {"check loop.k04 --expect start=3", "unknown name 'start'"},
      {"check loop.k04 --expect-file missing.exp", "missing.exp"},
      {"check loop.k04 --expect-from plain.txt", "plain.txt: no '; expect:' line"},
      {"check loop.k04 --seed -3", "--seed: '-3' is not a whole number"},
      {"check loop.k04 --seed x", "--seed: 'x' is not a whole number"},
      {"check loop.k04 --expect-file plain.txt", "plain.txt:1: unknown word 'no'"},
      {"dis", "file is required"},
      {"dis loop.k04 --wide", "--wide"},
      {"asm", "file is required"},
      {"script --keys F10 --keys-file k.txt", "excludes"},
      {"script --screen", "--screen"},
  };
  // Only a part of the message is compared, so the rest of its wording may change. Stdout must
  // stay empty, so that a script reading it never takes an error for a result.
  for (const Case& c : cases) {
    const Command run = Shell(c.args);
    EXPECT_EQ(run.code, 2) << c.args;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_TRUE(run.out.empty()) << c.args;
  }
}

TEST_F(CliTest, VersionAndHelpExitWithZero) {
  const Command version = Shell("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("k1804 ") + K1804_VERSION + "\n");
  // The empty name gives plain --help, the help of the program itself.
  for (const char* command : {"", "run", "check", "dis", "asm", "script", "backups", "restore"}) {
    const Command help = Shell(std::string(command) + " --help");
    EXPECT_EQ(help.code, 0) << command;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
  }
  const std::string asmHelp = Shell("asm --help").out;
  // The help has to show the syntax of a listing line, since that is what a user of asm must
  // write.
  EXPECT_NE(asmHelp.find("[NN:] [32 cells in groups of four] [NAME=VALUE ...] [; comment]"),
            std::string::npos);
  EXPECT_NE(asmHelp.find("man k1804"), std::string::npos);
}

// --- run: several files, standard input, errors on stdout ---

TEST_F(CliTest, RunReadsStandardInputAsAFile) {
  const std::string file = Write(dir / "loop.k04", Example("count_loop.k04"));
  const Command named = Shell("run loop.k04 --trace");
  // A single input that runs is not named in the output, so both ways must give the same bytes.
  // The 18 lines are 17 cycles and the result.
  const Command piped = Shell("run - --trace <loop.k04");
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.out, named.out);
  EXPECT_EQ(Lines(piped.out).size(), 18u);
  // No input at all counts as an empty microprogram here, with exit code 3. The error goes to both
  // streams: as JSON on stdout and as a plain message on stderr, with "-" as the file name.
  const Command empty = Shell("run - </dev/null");
  EXPECT_EQ(empty.code, 3);
  EXPECT_EQ(empty.out,
            "{\"file\": \"-\", \"result\": \"error\", \"message\": \"empty microprogram\"}\n");
  EXPECT_EQ(empty.err, "k1804 run: -: empty microprogram\n");
}

TEST_F(CliTest, RunOfSeveralFilesNamesTheFileOnEveryLine) {
  Write(dir / "a.k04", Example("count_loop.k04"));
  Write(dir / "b c.k04", Example("subroutine.k04"));
  Write(dir / "zero.k04", Cells(std::string(32, '0')));
  // Run alone as the pattern for the comparison below, where the same lines must appear among
  // those of the other files.
  const Command single = Shell("run 'b c.k04' --trace");
  const Command c = Shell("run a.k04 missing.k04 'b c.k04' zero.k04 --trace");
  EXPECT_EQ(c.code, 3);  // the highest of 2 (unreadable) and 3 (empty)
  const std::vector<std::string> lines = Lines(c.out);
  // 18 lines for a.k04 (17 cycles and the result), 1 for the missing file, 9 for the subroutine (8
  // cycles and the result) and 1 for the empty program. A file that cannot be read does not stop
  // the ones after it.
  ASSERT_EQ(lines.size(), 18u + 1 + 9 + 1);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("{\"file\": \"", 0), 0u) << line;
  EXPECT_EQ(Json::parse(lines[17])["result"], "finished");
  EXPECT_EQ(
      lines[18],
      R"({"file": "missing.k04", "result": "error", "message": "No such file or directory"})");
  // The same lines as for the file alone, with the file key in front.
  const std::vector<std::string> alone = Lines(single.out);
  // Its lines start at 19, after the 18 and the 1 before them. substr(1) drops the opening brace,
  // which the file key now brings along.
  for (size_t i = 0; i < alone.size(); ++i)
    EXPECT_EQ(lines[19 + i], "{\"file\": \"b c.k04\", " + alone[i].substr(1));
  EXPECT_EQ(lines.back(),
            R"({"file": "zero.k04", "result": "error", "message": "empty microprogram"})");
  EXPECT_EQ(
      c.err,
      "k1804 run: missing.k04: No such file or directory\nk1804 run: zero.k04: empty microprogram\n");
}

TEST_F(CliTest, RunTakesAnyCycleLimitOfAtLeastOne) {
  Write(dir / "loop.k04", Example("count_loop.k04"));
  Write(dir / "endless.k04", kEndless);
  // The largest 64-bit value, 2^64 - 1, must neither overflow nor be taken as no limit reached;
  // the program still ends after 17 cycles.
  const Command huge = Shell("run loop.k04 --max-cycles 18446744073709551615");
  EXPECT_EQ(huge.code, 0);
  EXPECT_EQ(Json::parse(huge.out)["cycles"], 17);
  // For run, reaching the limit is a normal result with exit code 0. For check, the same program
  // without expectations is unfinished and gives 1.
  const Command one = Shell("run endless.k04 --max-cycles 1");
  EXPECT_EQ(one.code, 0);
  EXPECT_EQ(Json::parse(one.out)["result"], "limit");
  EXPECT_EQ(Json::parse(one.out)["cycles"], 1);
}

TEST_F(CliTest, RunRefusesWhatIsNotAProgramWithoutHanging) {
  // ASSERT, because without the FIFO the shell would create an ordinary file of that name and the
  // test would prove nothing.
  ASSERT_EQ(::mkfifo((dir / "fifo.k04").c_str(), 0644), 0);
  // A FIFO named on purpose is read: here its writer sends a program.
  const Command fifo = Shell(
      "run fifo.k04", "",
      "(cat " + Quoted((kExamples / "count_loop.k04").string()) + " > fifo.k04 &);");
  EXPECT_EQ(fifo.code, 0) << fifo.err;
  // This device never ends, so the command must stop reading once the size limit is passed.
  const Command device = Shell("run /dev/zero");
  EXPECT_EQ(device.code, 2);
  EXPECT_EQ(device.err, "k1804 run: /dev/zero: larger than 1 MB, not a k04 file\n");
  Write(dir / "loop.txt", Example("count_loop.txt"));
  const Command listing = Shell("run loop.txt");
  EXPECT_EQ(listing.code, 2);
  EXPECT_NE(listing.err.find("a listing, not a k04 file"), std::string::npos);
  // check never waits on a FIFO, named or in a folder.
  const Command check = Shell("check fifo.k04 /dev/null");
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out,
            "fifo.k04: error: is a FIFO, not a k04 file\n"
            "/dev/null: error: is a device, not a k04 file\n"
            "2 files: 0 pass, 0 fail, 2 error, 0 unfinished\n");
}

TEST_F(CliTest, FolderWithoutAK04FileIsAResultOfItsOwn) {
  fs::create_directories(dir / "none");
  Write(dir / "none" / "notes.txt", "");
  // The folder is given with a slash at its end, and the result repeats the name just so. The
  // error stands in for the missing files, so an empty folder does not look like a class that
  // passed.
  const Command c = Shell("check none/ --format jsonl");
  EXPECT_EQ(c.code, 1);
  EXPECT_EQ(
      c.out,
      R"({"file":"none/","verdict":"error","cycles":null,"cases":0,"failed":[],"message":"no .k04 file in this folder"})"
      "\n");
}

// --- a failed write ends every command with 2 ---

TEST_F(CliTest, FailedWriteToStandardOutputEndsTheCommand) {
  Write(dir / "loop.k04", Example("count_loop.k04"));
  Write(dir / "endless.k04", kEndless);
  // Gives the backups command an entry to list, so that it has something to write.
  Write(dir / "state" / "k1804" / "backups" / "20261224-000000-000.k04", Example("count_loop.k04"));
  const std::vector<std::string> commands = {
      "run loop.k04",
      "run loop.k04 loop.k04",
      "run endless.k04 --trace --max-cycles 100000",
      "check loop.k04",
      "check loop.k04 --format csv",
      "check loop.k04 --format jsonl",
      "dis loop.k04",
      "script --keys F10",
      "backups",
  };
  for (const std::string& command : commands) {
    // On /dev/full every write fails for lack of space. A short output may sit in a buffer until
    // the end, so a command sees the failure only if it also checks the last flush.
    const Command full = Shell(command, " >/dev/full");
    EXPECT_EQ(full.code, 2) << command;
    EXPECT_NE(full.err.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << command << "\n"
        << full.err;
  }
  // A reader that goes away, with SIGPIPE ignored: the endless trace stops at once.
  const fs::path code = dir / "code", err = dir / "err";
  // Ignored signals are inherited, so after the trap a write to the closed pipe returns an error
  // instead of killing the program. A pipeline's status is that of its last command, here head, so
  // the exit code of k1804 is saved to a file. The limit of 100000000000 cycles makes it plain if
  // the command fails to stop when head leaves after 100 bytes.
  const std::string pipeline = "cd " + Quoted(dir.string()) + " && trap '' PIPE && { " +
                               K1804_BINARY +
                               " run endless.k04 --trace --max-cycles 100000000000 2>" +
                               Quoted(err.string()) + "; echo $? >" + Quoted(code.string()) +
                               "; } | head -c 100 >/dev/null";
  ASSERT_EQ(std::system(pipeline.c_str()), 0);
  EXPECT_EQ(Slurp(code), "2\n");
  EXPECT_EQ(Slurp(err), "k1804 run: cannot write to standard output: Broken pipe\n");
}

// --- names ---

TEST(FileNames, EscapedUnambiguouslyAsPrintableUtf8) {
  // A backslash is doubled so that a name spelled \xff and a name holding the byte 0xff stay
  // different: \\xff and \xff. Bytes that are not valid UTF-8 are escaped one by one: overlong
  // forms, surrogates and sequences cut short. So are control characters, even the validly encoded
  // c2 9b. Other text, such as Cyrillic or the euro sign, is left as it is.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.k04", "plain.k04"},
      {"Иван Петров.k04", "Иван Петров.k04"},
      {"quote\"comma,.k04", "quote\"comma,.k04"},
      {"back\\slash", "back\\\\slash"},
      {"\\xff", "\\\\xff"},
      {"\xff", "\\xff"},
      {"line\nfeed\ttab\x7f", "line\\x0afeed\\x09tab\\x7f"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"c1\xc2\x9b", "c1\\xc2\\x9b"},
      {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
      {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
      {"cut\xd0", "cut\\xd0"},
      {"\xe2\x82\xac euro", "\xe2\x82\xac euro"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(EscapeFileName(name), shown) << shown;
}

}  // namespace
}  // namespace k1804
