// Writing ControlStore to a k04 file and loading it back.
#include "files/microprogram_file.h"

#include <gtest/gtest.h>

#include "files_test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;

// Each cell becomes its decimal digits plus CR LF, so a one-digit cell takes three bytes.
std::string Lines(const std::vector<int>& cells) {
  std::string s;
  for (int c : cells) s += std::to_string(c) + "\r\n";
  return s;
}

// A memory from the cells of its addresses in file order, each kept in 8 bits.
MemoryWords MemoryOf(const std::vector<int>& numbers) {
  // Zeroed first, because the list may be shorter than the memory: 40 numbers fill address 0 and
  // eight cells of address 1, and the rest must compare equal to 0.
  MemoryWords m{};
  // Cell i goes to address i / 32, cell i % 32, up to 16 * 32 = 512 cells. Masking to the low byte
  // and then reading it as signed turns 257 into 1 and 255 into -1.
  for (size_t i = 0; i < numbers.size() && i < 512; ++i)
    m[i / 32][i % 32] = static_cast<int8_t>(static_cast<uint8_t>(numbers[i] & 0xFF));
  return m;
}

// The parentheses matter: braces would mean a list of two elements, not count copies of value.
std::vector<int> Repeat(int value, size_t count) { return std::vector<int>(count, value); }

struct Loaded {
  FilesSession s;
  std::string message;  // what the error window said, trimmed; "" for none
};

// Loads the bytes as Open would; a key is there for an error window.
void Load(Loaded& l, std::string_view bytes) {
  WriteBytes(l.s.dir / "in.k04", bytes);
  ReadFile file;
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_EQ(l.s.p.files.dos.OpenForReading("in.k04", file), 0);
  l.s.Run("Space", [&](Program& p) { LoadMicroprogramFile(p, file); });
  l.message.clear();
  // A screen is recorded when the program waits for a key, so no screens means that no window was
  // opened.
  if (!l.s.host.shown.empty()) {
    const TextScreen& shown = l.s.host.shown.front();
    // Only trailing blanks are stripped below; a leading blank of the window's text stays and must
    // appear in the expected message.
    l.message = TextAt(shown, 22, 15, 26);
    while (!l.message.empty() && l.message.back() == ' ') l.message.pop_back();
  }
}

void Store(Program& p, const MemoryWords& memory) {
  // The memory goes in before FindLastUsedRow examines the store. Each caller sets at least one
  // non-zero cell, which the assertion counts on.
  p.store.ControlStore = memory;
  ASSERT_TRUE(FindLastUsedRow(p.store));
}

// ---- writing ----

TEST(WriteMicroprogramFile, OneAddressIs96BytesOfCrLfLines) {
  FilesSession s;
  MemoryWords m{};
  m[0][0] = 1;
  Store(s.p, m);
  // Ones here differ from address 0 in the store, so a writer that took its cells from EditRow
  // would produce other bytes.
  s.p.store.EditRow.fill(1);  // not stored with Enter: not part of the file
  // The inner check covers the writer's result; the outer one fails if the writer was left waiting
  // for a key, as an error window would do.
  EXPECT_TRUE(s.Run("", [](Program& p) { EXPECT_TRUE(WriteMicroprogramFile(p, "one.k04")); }));
  std::vector<int> cells = Repeat(0, 32);
  cells[0] = 1;
  EXPECT_EQ(ReadBytes(s.dir / "one.k04"), Lines(cells));
  EXPECT_EQ(ReadBytes(s.dir / "one.k04").size(), 96u);
}

TEST(WriteMicroprogramFile, AddressesUpToTheLastUsedOneCellByCell) {
  FilesSession s;
  std::vector<int> cells;
  for (int a = 0; a < 16; ++a)
    for (int c = 0; c < 32; ++c) cells.push_back((a * 7 + c * 3) % 5 == 0);
  // The pattern alone gives 0 here (15 * 7 + 31 * 3 = 198, remainder 3), so the 1 makes a mistake
  // in the very last line visible.
  cells[15 * 32 + 31] = 1;
  Store(s.p, MemoryOf(cells));
  EXPECT_TRUE(s.Run("", [](Program& p) { EXPECT_TRUE(WriteMicroprogramFile(p, "all.k04")); }));
  const std::string bytes = ReadBytes(s.dir / "all.k04");
  // 16 addresses of 32 cells at three bytes each.
  EXPECT_EQ(bytes.size(), 1536u);
  EXPECT_EQ(bytes, Lines(cells));

  // only address 5 used: addresses 0 to 5, 192 lines
  MemoryWords five{};
  five[5][3] = 1;
  Store(s.p, five);
  s.Run("", [](Program& p) { WriteMicroprogramFile(p, "five.k04"); });
  std::vector<int> expected = Repeat(0, 6 * 32);
  expected[5 * 32 + 3] = 1;
  EXPECT_EQ(ReadBytes(s.dir / "five.k04"), Lines(expected));
}

TEST(WriteMicroprogramFile, WrittenFilesReadBackEqual) {
  for (int last : {0, 5, 15}) {
    Loaded l;
    MemoryWords m{};
    for (int a = 0; a <= last; ++a)
      for (int c = 0; c < 32; ++c) m[a][c] = static_cast<int8_t>((a + c) % 3 == 0);
    m[last][31] = 1;
    Store(l.s.p, m);
    l.s.Run("", [](Program& p) { WriteMicroprogramFile(p, "back.k04"); });
    Load(l, ReadBytes(l.s.dir / "back.k04"));
    EXPECT_EQ(l.s.p.store.ControlStore, m) << last;
    EXPECT_EQ(l.message, "") << last;
  }
}

TEST(WriteMicroprogramFile, AWriteThatFailsHalfWayLeavesTheOldFile) {
  FilesSession s;
  // Two addresses of ones, so neither a shortened old file nor a partly written new one could pass
  // for it.
  const std::string old = Lines(Repeat(1, 64));
  WriteBytes(s.dir / "prog.k04", old);
  MemoryWords m{};
  // Using address 15 makes the new file its full 1536 bytes, well past the budget below.
  m[15][0] = 1;
  Store(s.p, m);
  auto faults = s.InstallFaults();
  // The faulty file system cuts the write that crosses the budget short and fails the next one, so
  // some of the data has already gone out when the error comes.
  faults->writeBudget = 700;  // of 1536
  bool written = true;
  s.Run("Space", [&](Program& p) { written = WriteMicroprogramFile(p, "prog.k04"); });
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes(s.dir / "prog.k04"), old);
  EXPECT_EQ(TextAt(s.host.shown.at(0), 22, 15, 24), "   Критическая ошибка   ");
  EXPECT_EQ(s.host.bells, 1);
  // One entry means that only prog.k04 remains and no partial file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.dir.path()),
                          std::filesystem::directory_iterator{}),
            1);
}

TEST(WriteMicroprogramFile, AMissingDirectoryIsACriticalError) {
  FilesSession s;
  MemoryWords m{};
  m[0][0] = 1;
  Store(s.p, m);
  bool written = true;
  s.Run("Space", [&](Program& p) { written = WriteMicroprogramFile(p, "nodir/x.k04"); });
  EXPECT_FALSE(written);
  EXPECT_EQ(TextAt(s.host.shown.at(0), 22, 15, 24), "   Критическая ошибка   ");
}

// ---- reading ----

struct ReadCase {
  const char* what;
  std::string bytes;
  // May be shorter than the memory: MemoryOf fills the rest with zeros.
  std::vector<int> numbers;  // the cells expected, in file order
  const char* message;
};

TEST(LoadMicroprogramFile, ReaderExamples) {
  std::vector<int> program = Repeat(0, 64);
  program[0] = program[2] = program[31] = program[63] = 1;
  std::string loose;  // the same program, written loosely
  for (size_t i = 0; i < program.size(); ++i) {
    // Every form holds at least one separator, so neighbouring numbers cannot run together.
    const char* forms[] = {" ", "\t", "\n\n", "\r\n", "  \t "};
    // A one is written "+1" at odd places and "01" at even ones; a zero is "+000" at multiples of
    // 3, else "0".
    loose += program[i] ? (i % 2 ? "+1" : "01") : (i % 3 ? "0" : "+000");
    loose += forms[i % 5];
  }
  std::vector<int> forty = Repeat(1, 40);
  std::vector<int> many = Repeat(1, 512);
  // In the failing cases the numbers before the bad one are kept and the bad one is dropped whole:
  // "1 0 1x 1" leaves 1 and 0. The "x" after 520 numbers raises no error because reading stops at
  // 512. Of the 32-bit limits only the low byte stays: 0xFF gives -1, 0x00 gives 0.
  const ReadCase cases[] = {
      {"the writer's own file", Lines(program), program, ""},
      {"blanks, tabs, blank lines, LF alone, leading zeros and plus signs", loose, program, ""},
      {"40 numbers", Lines(forty), forty, ""},
      {"character 26 ends the file", "1 1\x1a 1 1 x", {1, 1}, ""},
      {"a 2 is stored as 2", "2 0 1", {2, 0, 1}, ""},
      {"low 8 bits, signed", "257 -1 -255 255", {1, -1, 1, -1}, ""},
      {"empty file", "", {}, ""},
      {"blanks and line ends only", " \r\n\t\r\n ", {}, ""},
      {"more than 16 addresses: the rest is ignored", Lines(Repeat(1, 520)) + "x", many, ""},
      {"a letter", "1 0 1x 1", {1, 0}, "Неверный числовой формат."},
      {"a decimal point", "1 1.0", {1}, "Неверный числовой формат."},
      {"a sign alone", "1 -", {1}, "Неверный числовой формат."},
      {"beyond 32 bits", "2147483648", {}, "Неверный числовой формат."},
      {"the 32-bit limits are numbers", "2147483647 -2147483648", {-1, 0}, ""},
  };
  for (const ReadCase& c : cases) {
    // A new session for each case, so that no cells, screens or flags carry over from the one
    // before.
    Loaded l;
    Load(l, c.bytes);
    EXPECT_EQ(l.s.p.store.ControlStore, MemoryOf(c.numbers)) << c.what;
    EXPECT_EQ(l.message, c.message) << c.what;
    // The file is expected to be unnamed exactly when an error message is expected.
    EXPECT_EQ(l.s.p.files.FileUnnamed, *c.message != 0) << c.what;
  }
}

TEST(LoadMicroprogramFile, AValueOfTwoIsShownAsTheDigitTwo) {
  Loaded l;
  Load(l, "2 0 1");
  // Address a is on row 8 + a, and its first cell is in column 15.
  EXPECT_EQ(TextAt(l.s.screen(), 15, 8, 1), "2");
  EXPECT_EQ(TextAt(l.s.screen(), 16, 8, 1), "0");
  EXPECT_EQ(TextAt(l.s.screen(), 17, 8, 1), "1");
}

TEST(LoadMicroprogramFile, LeadingZeroAddressesStayWhiteThenEveryAddressIsMarked) {
  Loaded l;
  std::vector<int> cells = Repeat(0, 4 * 32);
  cells[2 * 32 + 7] = 1;  // addresses 0, 1 zero; 2 used; 3 zero again
  Load(l, Lines(cells));
  const RowMarks expected = {false, false, true, true};
  EXPECT_EQ(l.s.p.store.RowStoredMarks, expected);
  EXPECT_EQ(l.s.p.store.LastUsedAddress, 2);
  const TextScreen& screen = l.s.screen();
  // The low four bits are the text colour, F white and E yellow; the high ones are the background,
  // 7 for the highlighted row and 2 for green.
  EXPECT_EQ(AttrAt(screen, 15, 8), 0x7F);   // address 0: highlighted, white
  EXPECT_EQ(AttrAt(screen, 15, 9), 0x2F);   // address 1: white on green
  EXPECT_EQ(AttrAt(screen, 15, 10), 0x2E);  // address 2: yellow
  EXPECT_EQ(AttrAt(screen, 15, 11), 0x2E);  // address 3: yellow though empty
  EXPECT_EQ(AttrAt(screen, 15, 12), 0x2F);  // address 4: not in the file
  EXPECT_EQ(TextAt(screen, 15, 10, 9), "0000 0001");
}

TEST(LoadMicroprogramFile, OnlyAddressFiveUsed) {
  Loaded l;
  std::vector<int> cells = Repeat(0, 6 * 32);
  cells[5 * 32] = 1;
  Load(l, Lines(cells));
  RowMarks expected{};
  expected[5] = true;
  EXPECT_EQ(l.s.p.store.RowStoredMarks, expected);
  EXPECT_EQ(l.s.p.store.ControlStore, MemoryOf(cells));
}

TEST(LoadMicroprogramFile, ASuccessfulLoadLeavesTheEditorAsAfterStartUp) {
  Loaded l;
  Program& p = l.s.p;
  // The cursor, a mark and a cell beyond the file's two addresses are set first, so the checks
  // below show that the load resets them.
  p.editor.CursorAddress = 7;
  p.editor.CursorCell = 3;
  p.editor.CursorOffset = 5;
  p.store.RowStoredMarks[9] = true;
  p.store.ControlStore[12][0] = 1;
  std::vector<int> cells = Repeat(0, 64);
  // Index 40 is address 1, cell 8, the first digit of the third group on row 9.
  cells[1] = cells[40] = 1;
  Load(l, Lines(cells));
  EXPECT_EQ(p.store.ControlStore, MemoryOf(cells));
  EXPECT_FALSE(p.store.RowStoredMarks[9]);
  EXPECT_EQ(p.editor.CursorAddress, 0);
  EXPECT_EQ(p.editor.CursorCell, 31);
  EXPECT_EQ(p.editor.CursorOffset, 40);
  EXPECT_EQ(p.store.EditRow, p.store.ControlStore[0]);
  EXPECT_EQ(p.store.LastUsedAddress, 1);
  EXPECT_FALSE(p.files.FileUnnamed);
  EXPECT_TRUE(p.pathMarks[MarkNextFromExternal]);
  EXPECT_EQ(TextAt(l.s.screen(), 14, 9, 41), " 0000 0000 1000 0000 0000 0000 0000 0000 ");
}

TEST(LoadMicroprogramFile, AfterABadNumberGridCursorAndEditRowAgreeWithTheStore) {
  Loaded l;
  Program& p = l.s.p;
  // The valid 1 after the bad number must not be stored either: reading ends at the first error.
  Load(l, Lines(Repeat(1, 40)) + "1x\r\n1\r\n");
  EXPECT_EQ(l.message, "Неверный числовой формат.");
  EXPECT_EQ(l.s.host.bells, 1);
  // address 0 read whole; address 1 keeps the eight cells before the bad one
  EXPECT_EQ(p.store.ControlStore, MemoryOf(Repeat(1, 40)));
  // Address 1 is marked although only eight of its cells were read.
  const RowMarks marks = {true, true};
  EXPECT_EQ(p.store.RowStoredMarks, marks);
  EXPECT_EQ(p.editor.CursorAddress, 0);
  EXPECT_EQ(p.store.EditRow, p.store.ControlStore[0]);
  EXPECT_TRUE(p.files.FileUnnamed);
  EXPECT_FALSE(p.pathMarks[MarkNextFromExternal]);
  const TextScreen& screen = l.s.screen();
  EXPECT_EQ(TextAt(screen, 14, 8, 41), " 1111 1111 1111 1111 1111 1111 1111 1111 ");
  EXPECT_EQ(AttrAt(screen, 15, 8), 0x7E);  // highlighted, marked
  EXPECT_EQ(TextAt(screen, 14, 9, 41), " 1111 1111 0000 0000 0000 0000 0000 0000 ");
  EXPECT_EQ(AttrAt(screen, 15, 9), 0x2E);
}

TEST(LoadMicroprogramFile, AReadFaultIsAnUnknownError) {
  Loaded l;
  auto faults = l.s.InstallFaults();
  faults->readError = EIO;
  // The budget shrinks as bytes are delivered, and readError is returned only once it reaches 0.
  faults->readBudget = 49;  // 16 whole lines and the first byte of the 17th
  Load(l, Lines(Repeat(1, 64)));
  EXPECT_EQ(l.message, " Неопознанная ошибка !!!");
  // The 17th digit was delivered but not the end of its number, so it is not stored.
  EXPECT_EQ(l.s.p.store.ControlStore, MemoryOf(Repeat(1, 16)));
  EXPECT_TRUE(l.s.p.files.FileUnnamed);
}

}  // namespace
}  // namespace k1804
