// Whole-program scenarios with what today's disks hold and the old ones did
// not: names longer than 8.3, files of gigabytes, pipes and devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files_test_support.h"
#include "script_screen.h"
#include "test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;

// Clears the starting text "*.k04" of the field.
const std::string kClearField = "Del Del Del Del Del ";

// A file holding one address whose first cell is value.
std::string OneAddress(int value) {
  std::string s = std::to_string(value) + "\r\n";
  for (int i = 1; i < 32; ++i) s += "0\r\n";
  return s;
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The ten cells of a list row from the base column on (columns 14 to 27 of
// the screen: blank, base, mark column, extension, mark column).
std::string ListName(const ScriptSession& s, int listRow) { return Text(s, 15, 13 + listRow, 13); }

// The first row of the dialog's inside, over the list.
std::string RowOverTheList(const ScriptSession& s) { return Text(s, 11, 11, 47); }

const std::string kBlankRow(47, ' ');

// ---- Save As with a name longer than the field ----

// A name of 42 characters: cut to the field's 35 it would be another file.
const std::string kLongName = "ivanov_lab3_very_long_name_version_two.k04";

TEST(TodaysDisks, SaveAsALongNameChosenThenNThenEnterWritesThatFileOnly) {
  ScratchDir dir;
  WriteBytes(dir / kLongName, OneAddress(5));
  InWorkingDirectory cwd(dir.path());
  // 1 Enter: a cell in the memory; F2: Save As; Enter: browse "*.k04";
  // Enter: the file; n: not yet.
  const std::string chosen = "Space 1 Enter F2 Enter Enter n";
  const ScriptSession field = RunScript(chosen);
  EXPECT_EQ(field.program->files.FileMask, kLongName);
  EXPECT_EQ(Text(field, 23, 12, 35), kLongName.substr(0, 35));
  EXPECT_EQ(Text(field, 57, 13, 1), "►");  // more of the name to the right
  EXPECT_EQ(Text(field, 23, 13, 1), " ");

  const ScriptSession end = RunScript(chosen + " End");
  EXPECT_EQ(Text(end, 23, 12, 35), kLongName.substr(kLongName.size() - 35));
  EXPECT_EQ(Text(end, 23, 13, 1), "◄");
  EXPECT_EQ(Text(end, 57, 13, 1), " ");
  EXPECT_EQ(Cursor(end), std::make_pair(57, 12));  // on the last character

  // Enter asks again, as for every existing name; y writes it.
  const ScriptSession saved = RunScript(chosen + " Enter y");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{kLongName});
  std::string cells = "0\r\n";
  for (int i = 1; i < 31; ++i) cells += "0\r\n";
  cells += "1\r\n";
  EXPECT_EQ(ReadBytes(dir / kLongName), cells);
  EXPECT_EQ(saved.program->files.CurrentFileName, kLongName);
  EXPECT_EQ(Text(saved, 64, 3, 16), kLongName.substr(0, 16));
}

TEST(TodaysDisks, ALongNameInTheFieldKeepsTheFieldsKeys) {
  ScratchDir dir;
  WriteBytes(dir / kLongName, OneAddress(5));
  InWorkingDirectory cwd(dir.path());
  const std::string chosen = "Space 1 Enter F2 Enter Enter n";
  // Del at the start, Backspace at the end, typing at the end in overwrite
  // mode: the name is edited at its whole length.
  const ScriptSession edited = RunScript(chosen + " Del End Bksp Ins x Enter");
  EXPECT_EQ(NamesIn(dir.path()),
            (std::vector<std::string>{kLongName, kLongName.substr(1, kLongName.size() - 2) + "x"}));
}

TEST(TodaysDisks, NThenEnterAfterABrowseInASubfolderWritesTheChosenFile) {
  ScratchDir dir;
  WriteBytes(dir / "SUB" / "TEST.K04", OneAddress(5));
  WriteBytes(dir / "SUB" / "README", OneAddress(5));
  InWorkingDirectory cwd(dir.path());
  // No k04 file here: the browser lists "..", SUB; Down Enter goes into SUB,
  // Enter takes TEST.K04; n: not yet; Enter on the name as it stands.
  const std::string again = "Space 1 Enter F2 Enter Down Enter Enter n Enter";
  EXPECT_EQ(Text(RunScript(again), 13, 15, 42), " Перезаписать уже существующий файл? [Y/N]");
  const ScriptSession saved = RunScript(again + " y");
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SUB"});
  std::string cells;
  for (int i = 0; i < 31; ++i) cells += "0\r\n";
  cells += "1\r\n";
  EXPECT_EQ(ReadBytes(dir / "SUB" / "TEST.K04"), cells);
  EXPECT_EQ(saved.program->files.FileMask, "*.k04");  // as for the name typed
  EXPECT_EQ(saved.program->files.CurrentFileName, "TEST.K04");

  // A name without an extension, chosen through "*.*", gets none added.
  const ScriptSession plain = RunScript("Space 1 Enter F2 " + kClearField +
                                        "\"SUB/*.*\" Enter Down Enter n Enter y");
  EXPECT_EQ(NamesIn(dir / "SUB"), (std::vector<std::string>{"README", "TEST.K04"}));
  EXPECT_EQ(ReadBytes(dir / "SUB" / "README"), cells);
}

// ---- the FILE box ----

TEST(TodaysDisks, ClearingTheMemoryAfterALongNameLeavesNoTailInTheFileBox) {
  ScratchDir dir;
  WriteBytes(dir / "abcdefghijklmnop.k04", OneAddress(1));
  InWorkingDirectory cwd(dir.path());
  const std::string opened = "Space F3 " + kClearField + "\"abcdefghijklmnop\" Enter";
  EXPECT_EQ(Text(RunScript(opened), 58, 3, 22), "ФАЙЛ: abcdefghijklmnop");
  // F9, the fourth item: Очистить память
  const ScriptSession cleared = RunScript(opened + " F9 Down Down Down Enter");
  EXPECT_EQ(Text(cleared, 58, 3, 23), "ФАЙЛ: noname00.k04    │");
}

// ---- the browser ----

TEST(TodaysDisks, NamesAlikeInTheirFirstEightCharactersAreToldApart) {
  ScratchDir dir;
  WriteBytes(dir / "ivanov_lab3_v1.k04", OneAddress(1));
  WriteBytes(dir / "ivanov_lab3_v2.k04", OneAddress(2));
  WriteBytes(dir / "SHORT.K04", OneAddress(3));
  InWorkingDirectory cwd(dir.path());
  const ScriptSession first = RunScript("Space F3 Enter");
  EXPECT_EQ(ListName(first, 1), "SHORT    K04 ");
  EXPECT_EQ(ListName(first, 2), "ivanov_l►k04 ");
  EXPECT_EQ(ListName(first, 3), "ivanov_l►k04 ");
  EXPECT_EQ(RowOverTheList(first), kBlankRow);  // SHORT.K04 is shown whole

  const ScriptSession second = RunScript("Space F3 Enter Down Down");
  EXPECT_EQ(RowOverTheList(second), " ivanov_lab3_v2.k04" + std::string(28, ' '));
  EXPECT_EQ(Attr(second, 12, 11), 0x2E);

  // Enter takes that very file, and the row is blank again.
  const ScriptSession opened = RunScript("Space F3 Enter Down Down Enter");
  EXPECT_EQ(opened.program->files.CurrentFileName, "ivanov_lab3_v2.k04");
  EXPECT_EQ(Text(opened, 15, 8, 1), "2");  // the first cell of ivanov_lab3_v2.k04
  const ScriptSession up = RunScript("Space F3 Enter Down Down Up Up");
  EXPECT_EQ(RowOverTheList(up), kBlankRow);
}

TEST(TodaysDisks, NamesThatFitShowTheListAsItAlwaysWas) {
  ScratchDir dir;
  WriteBytes(dir / "B.K04", OneAddress(1));
  WriteBytes(dir / "TEST.K04", OneAddress(1));
  InWorkingDirectory cwd(dir.path());
  for (const char* keys :
       {"Space F3 Enter", "Space F3 Enter Down", "Space 1 Enter F2 Enter Down"}) {
    SCOPED_TRACE(keys);
    const ScriptSession s = RunScript(keys);
    EXPECT_EQ(RowOverTheList(s), kBlankRow);
    EXPECT_EQ(ListName(s, 1), "B        K04 ");
    EXPECT_EQ(ListName(s, 2), "TEST     K04 ");
  }
}

TEST(TodaysDisks, NineFilesFillTheSevenRowsAtOnce) {
  ScratchDir dir;
  for (int i = 1; i <= 9; ++i) WriteBytes(dir / ("F" + std::to_string(i) + ".K04"), OneAddress(i));
  InWorkingDirectory cwd(dir.path());
  const ScriptSession first = RunScript("Space F3 Enter");
  for (int row = 1; row <= 7; ++row)
    EXPECT_EQ(ListName(first, row), "F" + std::to_string(row) + "       K04 ") << row;
  EXPECT_EQ(Text(first, 12, 21, 1), "╚");
  const ScriptSession last = RunScript("Space F3 Enter PgDn");
  for (int row = 1; row <= 7; ++row)
    EXPECT_EQ(ListName(last, row), "F" + std::to_string(row + 2) + "       K04 ") << row;
}

TEST(TodaysDisks, SizesOfGigabytesAreShownTrue) {
  ScratchDir dir;
  // sparse: no disk space taken
  for (const auto& [name, size] : {std::pair<std::string, uintmax_t>{"A.K04", 3ULL << 30},
                                   {"B.K04", 12ULL << 30},
                                   {"C.K04", 99'999'999}}) {
    WriteBytes(dir / name, "");
    fs::resize_file(dir / name, size);
  }
  InWorkingDirectory cwd(dir.path());
  const ScriptSession s = RunScript("Space F3 Enter");
  EXPECT_EQ(Text(s, 28, 14, 8), "3145728K");
  EXPECT_EQ(Text(s, 28, 15, 8), "  12288M");
  EXPECT_EQ(Text(s, 28, 16, 8), "99999999");
}

// ---- pipes and devices ----

struct SpecialFile {
  const char* what;
  std::function<void(const fs::path&)> make;
};

void PrintTo(const SpecialFile& f, std::ostream* os) { *os << f.what; }

class SpecialFiles : public ::testing::TestWithParam<SpecialFile> {};

// The first piece of the message shown, or "" when there is none.
std::string Message(const ScriptSession& s) {
  if (Text(s, 30, 13, 8) != " ОШИБКА ") return "";
  return Text(s, 22, 15, 26);
}

TEST_P(SpecialFiles, AreRefusedAlikeOnOpenAndOnSaveAs) {
  ScratchDir dir;
  const fs::path file = dir / "SPECIAL.K04";
  GetParam().make(file);
  InWorkingDirectory cwd(dir.path());
  const ScriptSession opened = RunScript("Space F3 " + kClearField + "\"SPECIAL\" Enter");
  EXPECT_EQ(Message(opened), "Запрет доступа к файлу !!!");
  EXPECT_TRUE(opened.program->files.FileUnnamed);

  // Save As: it exists, so the question first; after y the same answer.
  const std::string saveAs = "Space 1 Enter F2 " + kClearField + "\"SPECIAL\" Enter";
  const ScriptSession asked = RunScript(saveAs);
  EXPECT_EQ(Text(asked, 13, 15, 42), " Перезаписать уже существующий файл? [Y/N]");
  const ScriptSession refused = RunScript(saveAs + " y");
  EXPECT_EQ(Message(refused), "Запрет доступа к файлу !!!");
  EXPECT_TRUE(refused.program->files.FileUnnamed);
  EXPECT_FALSE(fs::is_regular_file(file));  // left as it was
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SPECIAL.K04"});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFiles,
    ::testing::Values(SpecialFile{"a pipe",
                                  [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
                      SpecialFile{"a link to /dev/null",
                                  [](const fs::path& f) { fs::create_symlink("/dev/null", f); }}),
    [](const auto& test) { return test.index == 0 ? "pipe" : "link_to_dev_null"; });

}  // namespace
}  // namespace k1804
