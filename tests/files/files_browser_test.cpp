// The directory browser: entry lines, sorting, the listing and its window.
#include "files/directory_browser.h"

#include <gtest/gtest.h>

#include "files_test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;

// Packs the fields as a DOS date and time, date in the high 16 bits and time in the low, with the
// seconds bits left zero. For 21 December 1998, 13:05, the date is 18<<9 | 12<<5 | 21 = 0x2595 and
// the time 13<<11 | 5<<5 = 0x68A0, giving 0x259568A0. Nothing is range checked, and a month up to
// 15 fits its four bits, so a test can pass month 13.
uint32_t DosTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
  return ((year - 1980) << 9 | month << 5 | day) << 16 | (hour << 11 | minute << 5);
}

// The initialiser is positional, so it depends on the field order of DirectoryEntry. The same
// string fills both name fields. The fixed time gives every file row the same date text.
DirectoryEntry File(std::string name, int64_t size = 0) {
  return {attr::Archive, DosTime(1998, 12, 21, 13, 5), size, name, name};
}

// The size is zero and the date differs from that of File, so a directory row can be told from a
// file row by its date as well.
DirectoryEntry Dir(std::string name) {
  return {attr::Directory, DosTime(1999, 1, 3, 9, 0), 0, name, name};
}

std::vector<std::string> Names(const EntryList& entries) {
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries) names.push_back(e.Name);
  return names;
}

// ---- entry lines ----

TEST(EntryLine, ColumnsOfTheLine) {
  // When adding a case, mind that a hex escape takes every hex digit after it. \x10 followed by k
  // or a blank ends where it should, but followed by a letter from a to f or a digit it needs a
  // split literal.
  struct Case {
    DirectoryEntry entry;
    const char* line;
  };
  DirectoryEntry badMonth = File("X.K04", 5);
  badMonth.Time = DosTime(2001, 13, 1, 0, 0);
  const Case cases[] = {
      {File("TEST.K04", 1536), " TEST     K04     1536  21-Dec-98  13:05 "},
      {Dir(".."), " ..           <DIR>      3-Jan-99   9:00 "},
      {File("A.K04", 1023), " A        K04     1023  21-Dec-98  13:05 "},
      // a name longer than its column ends in a mark in the blank column after it
      {File("microprogram.k04x", 7), " micropro\x10k04\x10       7  21-Dec-98  13:05 "},
      {File("ivanov_lab3_v1.k04", 7), " ivanov_l\x10k04        7  21-Dec-98  13:05 "},
      {File("lab.backup", 7), " lab      bac\x10       7  21-Dec-98  13:05 "},
      {File("longername", 7), " longerna\x10           7  21-Dec-98  13:05 "},
      {File("EIGHTCHR.K04", 7), " EIGHTCHR K04        7  21-Dec-98  13:05 "},
      {File(".hidden", 0), " .hidden             0  21-Dec-98  13:05 "},
      {File("README", 12), " README             12  21-Dec-98  13:05 "},
      // the true size: bytes while they fit the eight columns, then K, then M
      {File("MAX.DAT", 99'999'999), " MAX      DAT 99999999  21-Dec-98  13:05 "},
      {File("BIG.DAT", 123456789), " BIG      DAT  120564K  21-Dec-98  13:05 "},
      {File("G3.DAT", 3LL << 30), " G3       DAT 3145728K  21-Dec-98  13:05 "},
      {File("K7.DAT", 9'999'999LL * 1024), " K7       DAT 9999999K  21-Dec-98  13:05 "},
      {File("M.DAT", 9'999'999LL * 1024 + 1), " M        DAT    9766M  21-Dec-98  13:05 "},
      {File("G12.DAT", 12LL << 30), " G12      DAT   12288M  21-Dec-98  13:05 "},
      {File("T.DAT", INT64_MAX), " T        DAT 8388608T  21-Dec-98  13:05 "},
      {badMonth,
       " X        K04        5   1-??"
       "?-01   0:00 "},
  };
  // The sizes round up when they change unit: 123456789 / 1024 is 120563.3 and shows as 120564K.
  // One byte above 9999999K would need 10000000K, nine columns, so it moves on to 9766M. The
  // second check holds every line to 41 characters, whatever was cut or scaled in it.
  for (const Case& c : cases) {
    EXPECT_EQ(EntryLineText(c.entry), c.line) << c.entry.Name;
    EXPECT_EQ(EntryLineText(c.entry).size(), 41u) << c.entry.Name;
  }
}

TEST(EntryLine, ZeroPaddedAndMonthNames) {
  EXPECT_EQ(ZeroPadded(5, 2), "05");
  EXPECT_EQ(ZeroPadded(98, 2), "98");
  EXPECT_EQ(ZeroPadded(0, 2), "00");
  EXPECT_EQ(ZeroPadded(7, 3), "007");
  // The table counts from 0 while the month in a DOS date counts from 1, so December, month 12, is
  // at index 11.
  EXPECT_STREQ(MonthNames[0], "Jan");
  EXPECT_STREQ(MonthNames[11], "Dec");
}

// The first 3 characters, three dots and the last 29 make 35. Of the 38 characters here, indexes 3
// to 8 ("me/stu") give way to the dots, and the pattern at the end stays readable.
TEST(EntryLine, LongTitlesAreShortenedTo35Characters) {
  const std::string exact(35, 'x');
  EXPECT_EQ(ListTitle(exact), exact);
  const std::string path = "/home/student/microprograms/lab2/*.k04";  // 38 characters
  EXPECT_EQ(ListTitle(path), "/ho...dent/microprograms/lab2/*.k04");
  EXPECT_EQ(ListTitle(path).size(), 35u);
}

// ---- sorting ----

TEST(EntrySorting, ByUnsignedBytesThenDirectoriesFirst) {
  // Sorting comes first and partitioning second: the sort gives A, B, Z, then the directory Z
  // moves to the front and A and B keep their order.
  EntryList entries = {File("B.K04"), File("A.K04"), Dir("Z.K04")};
  SortEntries(entries);
  DirectoriesFirst(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Z.K04", "A.K04", "B.K04"}));

  // The letter Б is the byte 0x81 in code page 866. Compared as a signed char it would be negative
  // and come first; as unsigned it follows the ASCII names. DirectoriesFirst is not called here,
  // so ".." leads only because '.' (0x2E) is below '1' (0x31).
  entries = {File("b"), File(Cp866("Б")), File("a"),   Dir(".."),
             File("1"), File("_"),        File("ABC"), File("AB")};
  SortEntries(entries);
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"..", "1", "AB", "ABC", "_", "a", "b", Cp866("Б")}));
}

// The partition has to be stable, or it would undo the sort made before it. Both groups are
// interleaved here so that a swap within either one shows.
TEST(EntrySorting, ThePartitionKeepsTheOrderOfBoth) {
  EntryList entries = {File("a"), Dir("b"), File("c"), Dir("d"), File("e"), Dir("f")};
  DirectoriesFirst(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"b", "d", "f", "a", "c", "e"}));
  KeepDirectoriesOnly(entries);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"b", "d", "f"}));
  // With no directory at all the list ends up empty, a result that callers have to be ready for.
  entries = {File("a")};
  KeepDirectoriesOnly(entries);
  EXPECT_TRUE(entries.empty());
}

TEST(EntrySorting, AtMost512EntriesAreListed) {
  ScratchDir dir;
  // Starting at 1000 keeps all 520 names at the same length, F1000 to F1519. The capital extension
  // is matched by the lower-case pattern below.
  for (int i = 0; i < 520; ++i) WriteBytes(dir / ("F" + std::to_string(1000 + i) + ".K04"), "");
  DosFileServices dos;
  EntryList entries;
  ReadDirectory(dos, dir.path().string() + "/*.k04", entries);
  EXPECT_EQ(entries.size(), 512u);
  // The same list is passed again without clearing it, and its first entry is then "..", not a
  // file left from the first read. The ".." entry counts towards the 512.
  ReadDirectory(dos, dir.path().string() + "/*.*", entries);
  EXPECT_EQ(entries.size(), 512u);
  EXPECT_EQ(entries.front().Name, "..");  // "." is never listed
}

// ---- the browser ----

// Columns and rows of the list window on the whole screen: frame 12..56 and
// 13..21; an entry line starts at column 14 of rows 14 to 20.
constexpr int kFirstRow = 14;

// Reads from column 15 because column 14 holds the blank that opens each entry line. The default
// width is the eight-column name without its extension, and an empty row gives an empty string.
std::string RowName(const TextScreen& screen, int row, int width = 8) {
  std::string name = TextAt(screen, 15, row, width);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Finds the row by the attribute of its first cell, 0x7F. Rows count from 1, so 0 can mean that no
// row is highlighted.
int HighlightedRow(const TextScreen& screen) {
  for (int row = kFirstRow; row < kFirstRow + kListRows; ++row)
    if (AttrAt(screen, 14, row) == 0x7F) return row - kFirstRow + 1;
  return 0;
}

// One browser run over its own session, whose directory a test fills before calling Run.
// Afterwards the tests look at the outcome, the paths left in the program and the screens recorded
// before each key.
struct Browse {
  FilesSession s;
  bool cancelled = false;
  bool finished = false;
  void Run(const char* searchPath, const char* keys) {
    s.p.files.SearchPath = searchPath;
    // The flag cancelled is set only once BrowseDirectory returns. Until then it keeps its initial
    // false, so check finished before relying on it.
    finished = s.Run(
        keys, [&](Program& p) { cancelled = BrowseDirectory(p) == BrowseOutcome::Cancelled; });
  }
  // Keys count from 0, so Before(0) is the first listing and Before(n) shows the effect of the
  // first n keys.
  const TextScreen& Before(size_t key) const { return ScreenBeforeKey(s.host, key); }
  std::string Base() const { return Cp866NameFromDisk(s.dir.path().string()); }
};

TEST(Browser, ListsMatchesSortedWithDirectoriesFirstAndTakesAFile) {
  Browse b;
  WriteBytes(b.s.dir / "B.K04", "1");
  WriteBytes(b.s.dir / "A.K04", std::string(1536, '1'));
  WriteBytes(b.s.dir / "readme.txt", "");
  std::filesystem::create_directory(b.s.dir / "Z.K04");
  std::filesystem::create_directory(b.s.dir / "plain");
  // The pattern also applies to directories: Z.K04 is listed and "plain" is not. Z.K04 takes the
  // first row, so one Down reaches A.K04.
  b.Run("*.k04", "Down Enter");
  ASSERT_TRUE(b.finished);
  EXPECT_FALSE(b.cancelled);
  EXPECT_EQ(b.s.p.files.FileMask, "A.K04");
  // The relative pattern has become a full path, while the chosen name is kept apart in FileMask.
  EXPECT_EQ(b.s.p.files.SearchPath, b.Base() + "/*.k04");

  const TextScreen& list = b.Before(0);
  EXPECT_EQ(TextAt(list, 12, 13, 1), "╔");
  EXPECT_EQ(TextAt(list, 56, 21, 1), "╝");
  // The 22 columns end with the size field: a blank, 8 for the name, a blank, 3 for the extension,
  // a blank and 8 for the size.
  EXPECT_EQ(TextAt(list, 14, 14, 22), " Z        K04 <DIR>   ");
  EXPECT_EQ(TextAt(list, 14, 15, 22), " A        K04     1536");
  EXPECT_EQ(RowName(list, 16), "B");
  EXPECT_EQ(RowName(list, 17), "");
  EXPECT_EQ(HighlightedRow(list), 1);
  EXPECT_EQ(AttrAt(list, 14, 15), 0x2E);
  EXPECT_EQ(HighlightedRow(b.Before(1)), 2);
  EXPECT_FALSE(list.cursorVisible);
  // afterwards the window is gone and the cursor is shown again
  EXPECT_EQ(TextAt(b.s.screen(), 12, 13, 1), " ");
  EXPECT_TRUE(b.s.screen().cursorVisible);
}

TEST(Browser, ADirectoryWithoutMatchesListsItsSubdirectoriesOnly) {
  Browse b;
  WriteBytes(b.s.dir / "x.txt", "");
  std::filesystem::create_directory(b.s.dir / "beta");
  std::filesystem::create_directory(b.s.dir / "alpha");
  b.Run("*.k04", "Esc");
  ASSERT_TRUE(b.finished);
  EXPECT_TRUE(b.cancelled);
  const TextScreen& list = b.Before(0);
  EXPECT_EQ(RowName(list, 14), "..");
  EXPECT_EQ(RowName(list, 15), "alpha");
  EXPECT_EQ(RowName(list, 16), "beta");
  EXPECT_EQ(RowName(list, 17), "");
  // the title still shows the pattern, not the fallback
  EXPECT_NE(TextAt(list, 12, 13, 45).find("*.k04"), std::string::npos);
}

TEST(Browser, EnteringDirectoriesAndGoingBackUp) {
  Browse b;
  WriteBytes(b.s.dir / "sub" / "c.k04", "1");
  std::filesystem::create_directory(b.s.dir / "zeta");
  // root (fallback: .., sub, zeta) -> zeta (fallback: ..) -> .. -> root -> sub -> c.k04
  b.Run("./*.k04", "Down Down Enter Enter Down Enter Enter");
  ASSERT_TRUE(b.finished);
  EXPECT_FALSE(b.cancelled);
  EXPECT_EQ(b.s.p.files.FileMask, "c.k04");
  EXPECT_EQ(b.s.p.files.SearchPath, b.Base() + "/sub/*.k04");
  // Columns 13 to 55 are the top edge of the frame without its two corners.
  auto title = [&](size_t key) { return TextAt(b.Before(key), 13, 13, 43); };
  EXPECT_NE(title(3).find("/zeta/*.k04"), std::string::npos);
  EXPECT_EQ(RowName(b.Before(3), 14), "..");
  EXPECT_EQ(RowName(b.Before(4), 16), "zeta");  // back in the root
  EXPECT_NE(title(6).find("/sub/*.k04"), std::string::npos);
  EXPECT_EQ(RowName(b.Before(6), 14), "c");
}

TEST(Browser, PgDnAndUpScrollOverTenEntries) {
  Browse b;
  for (int i = 0; i < 10; ++i) WriteBytes(b.s.dir / ("E" + std::to_string(i) + ".K04"), "");
  // PgDn is key 0, the seven Ups are keys 1 to 7 and PgUp is key 8. Ten entries in seven rows
  // leave E3 as the last possible top row. Six Ups only move the highlight from row 7 to row 1;
  // the seventh scrolls by one entry.
  b.Run("*.K04", "PgDn Up Up Up Up Up Up Up PgUp Esc");
  ASSERT_TRUE(b.finished);
  const TextScreen& afterPgDn = b.Before(1);
  EXPECT_EQ(RowName(afterPgDn, 14), "E3");
  EXPECT_EQ(RowName(afterPgDn, 20), "E9");
  EXPECT_EQ(HighlightedRow(afterPgDn), 7);
  const TextScreen& afterSixUps = b.Before(7);
  EXPECT_EQ(HighlightedRow(afterSixUps), 1);
  EXPECT_EQ(RowName(afterSixUps, 14), "E3");
  const TextScreen& afterSeven = b.Before(8);
  EXPECT_EQ(HighlightedRow(afterSeven), 1);
  EXPECT_EQ(RowName(afterSeven, 14), "E2");
  EXPECT_EQ(RowName(afterSeven, 15), "E3");
  // The row that lost the highlight must be back in the normal colour after the scroll.
  EXPECT_EQ(AttrAt(afterSeven, 14, 15), 0x2E);
  EXPECT_EQ(RowName(afterSeven, 20), "E8");
  // The top was E2, less than a page from the start, so PgUp stops at E0.
  const TextScreen& afterPgUp = b.Before(9);
  EXPECT_EQ(HighlightedRow(afterPgUp), 1);
  EXPECT_EQ(RowName(afterPgUp, 14), "E0");
  EXPECT_EQ(RowName(afterPgUp, 20), "E6");
}

TEST(Browser, DownScrollsAtTheBottomRow) {
  Browse b;
  for (int i = 0; i < 10; ++i) WriteBytes(b.s.dir / ("E" + std::to_string(i) + ".K04"), "");
  b.Run("*.K04", "Down Down Down Down Down Down Down Down Down Down Enter");
  ASSERT_TRUE(b.finished);
  // Six Downs bring the highlight to the bottom row on E6. The seventh leaves it there and scrolls
  // the list, so E1 to E7 show.
  const TextScreen& afterSeven = b.Before(7);
  EXPECT_EQ(HighlightedRow(afterSeven), 7);
  EXPECT_EQ(RowName(afterSeven, 14), "E1");
  EXPECT_EQ(RowName(afterSeven, 19), "E6");
  EXPECT_EQ(AttrAt(afterSeven, 14, 19), 0x2E);
  EXPECT_EQ(RowName(afterSeven, 20), "E7");
  EXPECT_EQ(RowName(b.Before(10), 20), "E9");  // the tenth Down finds no more
  EXPECT_EQ(b.s.p.files.FileMask, "E9.K04");
}

TEST(Browser, PgDnWithSevenEntriesOrFewerOnlyMovesTheHighlight) {
  // Seven entries just fill the window and three leave rows blank. In both cases E0 stays on top
  // and the highlight goes to the last entry, not to the last row.
  for (int count : {3, 7}) {
    Browse b;
    for (int i = 0; i < count; ++i) WriteBytes(b.s.dir / ("E" + std::to_string(i) + ".K04"), "");
    b.Run("*.K04", "PgDn Enter");
    ASSERT_TRUE(b.finished);
    EXPECT_EQ(HighlightedRow(b.Before(1)), count);
    EXPECT_EQ(RowName(b.Before(1), 14), "E0");
    EXPECT_EQ(b.s.p.files.FileMask, "E" + std::to_string(count - 1) + ".K04");
  }
}

TEST(Browser, OtherKeysDoNothing) {
  Browse b;
  WriteBytes(b.s.dir / "A.K04", "");
  WriteBytes(b.s.dir / "B.K04", "");
  // The ten keys before Down must leave the browser open, so that the closing Down and Enter still
  // take the second entry.
  b.Run("*.k04", "Home End Left Right Del Ins F1 a Space Tab Down Enter");
  ASSERT_TRUE(b.finished);
  EXPECT_EQ(b.s.p.files.FileMask, "B.K04");
}

TEST(Browser, AnEmptyListingWaitsForAnyKeyAndIsCancelled) {
  Browse b;
  auto faults = b.s.InstallFaults();
  faults->listError = EIO;  // not even the fallback listing finds anything
  b.Run("*.k04", "F5 Enter");
  ASSERT_TRUE(b.finished);
  EXPECT_TRUE(b.cancelled);
  // F5 alone ends the wait, so Enter is never typed.
  EXPECT_EQ(b.s.host.keysTyped(), 1u);
  EXPECT_TRUE(b.s.p.console.keys().Empty());  // both bytes of F5 were discarded
  const TextScreen& window = b.Before(0);
  EXPECT_EQ(TextAt(window, 12, 13, 1), "╔");
  EXPECT_EQ(RowName(window, 14), "");
}

TEST(Browser, ALongPatternPathIsShortenedInTheTitle) {
  Browse b;
  const std::string deep = "a-rather-long-directory/and-one-more-level";
  WriteBytes(b.s.dir / deep / "P.K04", "");
  // The temporary string behind c_str() lives until Run returns, which covers the whole browser
  // run.
  b.Run((deep + "/*.k04").c_str(), "Esc");
  const std::string path = b.Base() + "/" + deep + "/*.k04";
  ASSERT_GT(path.size(), 35u);
  const std::string title = path.substr(0, 3) + "..." + path.substr(path.size() - 29);
  // centred in the 45 columns of the frame
  EXPECT_EQ(TextAt(b.Before(0), 12 + (45 - 35) / 2, 13, 35), title);
}

TEST(Browser, NamesTheCodePageCannotShowStillLeadToTheirFile) {
  Browse b;
  WriteBytes(b.s.dir / "日本.k04", "1 1 1");
  b.Run("*.k04", "Enter");
  ASSERT_TRUE(b.finished);
  EXPECT_EQ(b.s.p.files.FileMask, "??.k04");
  EXPECT_EQ(RowName(b.Before(0), 14), "??");
  ReadFile file;
  std::string bytes;
  // The directory part keeps its trailing slash, so the name is appended directly. The question
  // marks stand for characters the code page lacks, and opening by that shown name must still
  // reach the file on disk.
  ASSERT_EQ(b.s.p.files.dos.OpenForReading(SplitPath(b.s.p.files.SearchPath).dir + "??.k04", file),
            0);
  file.ReadAll(bytes);
  EXPECT_EQ(bytes, "1 1 1");
}

}  // namespace
}  // namespace k1804
