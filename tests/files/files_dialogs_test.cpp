// Open, Save and Save As.
#include "files/file_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "machine/k04_format.h"
#include "files_test_support.h"
#include "test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;

// Clears the starting text "*.k04" of the field, types the name and Enter.
std::string Typed(const std::string& name) { return "Del Del Del Del Del \"" + name + "\" Enter"; }

// Builds the expected file text: one cell per line, each ended by CR LF. A one-digit cell
// therefore takes 3 bytes and an address of 32 cells 96.
std::string Lines(const std::vector<int>& cells) {
  std::string s;
  for (int c : cells) s += std::to_string(c) + "\r\n";
  return s;
}

// A file holding one address whose first cell is value.
std::string OneAddress(int value) {
  std::vector<int> cells(32, 0);
  cells[0] = value;
  return Lines(cells);
}

// A session whose memory already holds a small microprogram. Cells in rows 0 and 1 are set, so a
// save has two addresses to write and a load has old contents to replace. The helpers read the
// screens recorded before each key, numbered from 0 across the script of a run.
struct Dialog : FilesSession {
  Dialog() {
    p.store.ControlStore[0][0] = 1;
    p.store.ControlStore[1][31] = 1;
    // Written() formats the rows up to LastUsedAddress, so this has to be called again after every
    // direct change of the cells.
    FindLastUsedRow(p.store);
  }
  // Computed from the memory as it is at the moment of the call, so compare it with the file
  // before changing any cell.
  std::string Written() const { return FormatK04(p.store.ControlStore, p.store.LastUsedAddress); }
  const TextScreen& Before(size_t key) const { return ScreenBeforeKey(host, key); }
  // The first piece of an error message shown before key n, or "".
  std::string ErrorBefore(size_t key) const {
    const TextScreen& s = Before(key);
    if (TextAt(s, 30, 13, 8) != " ОШИБКА ") return "";
    std::string text = TextAt(s, 22, 15, 26);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  bool QuestionBefore(size_t key) const {
    // The 42 columns are exactly the length of the question, including its leading blank.
    return TextAt(Before(key), 13, 15, 42) == " Перезаписать уже существующий файл? [Y/N]";
  }
  std::string FieldBefore(size_t key) const {
    // The field takes 35 columns, 23 to 57, directly before the dialog's right frame at 58.
    std::string text = TextAt(Before(key), 23, 12, 35);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // An error or a question can lie over the dialog, so both slots have to be closed again on every
  // way out.
  bool SlotsClosed() const {
    return !p.windowSlots[window_slot::kDialog].IsOpen &&
           !p.windowSlots[window_slot::kOverDialog].IsOpen;
  }
  std::string Native(const std::string& name) const { return (dir / name).string(); }
};

// ---- Save As ----

TEST(SaveAs, ANewNameIsWrittenAndBecomesTheCurrentFile) {
  Dialog d;
  const TextScreen before = d.screen();
  ASSERT_TRUE(d.Run(Typed("PROG"), SaveAsDialog));
  // The name was typed without an extension, so .k04 has been added.
  EXPECT_EQ(ReadBytes(d.dir / "PROG.k04"), d.Written());
  EXPECT_EQ(d.p.files.CurrentFileName, "PROG.k04");
  // A name typed without a directory leaves this empty. It is not filled with the working
  // directory.
  EXPECT_EQ(d.p.files.CurrentFileDir, "");
  EXPECT_FALSE(d.p.files.FileUnnamed);
  // After a save the mask is a pattern for the next dialog, not the name just written.
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_TRUE(d.p.pathMarks[MarkNextFromExternal]);
  EXPECT_TRUE(d.SlotsClosed());
  EXPECT_EQ(d.screen().cells, before.cells);
  // the dialog as it first appeared
  const TextScreen& shown = d.Before(0);
  EXPECT_EQ(TextAt(shown, 10, 10, 1), "┌");
  EXPECT_EQ(TextAt(shown, 58, 14, 1), "┘");
  EXPECT_NE(TextAt(shown, 10, 10, 49).find(" СОХРАНИТЬ КАК ... "), std::string::npos);
  EXPECT_EQ(TextAt(shown, 11, 12, 12), " Имя файла :");
  EXPECT_EQ(d.FieldBefore(0), "*.k04");
  EXPECT_EQ(AttrAt(shown, 23, 12), 0x2E);
  // The recorded cursor column is 0-based, the TextAt columns are 1-based.
  EXPECT_EQ(shown.cursorColumn + 1, 23);
}

TEST(SaveAs, AnExistingNameAsksFirst) {
  Dialog d;
  WriteBytes(d.dir / "PROG.k04", "old");
  // N: back to the field, which still shows the typed name; Esc there
  ASSERT_TRUE(d.Run(Typed("PROG") + " Enter F1 Esc n Esc", SaveAsDialog));
  // Keys 0 to 4 are the Del keys, 5 to 8 the letters and 9 the Enter, so the question waits for
  // key 10.
  const size_t question = 10;  // 5 Del, the 4 letters, Enter
  EXPECT_TRUE(d.QuestionBefore(question));
  EXPECT_TRUE(d.QuestionBefore(question + 3));  // Enter, F1, Esc change nothing
  // One bell in the whole run, although the question refuses three keys.
  EXPECT_EQ(d.host.bells, 1);
  // Key 14 is the last Esc. The field holds the name as typed, without the added extension.
  EXPECT_EQ(d.FieldBefore(question + 4), "PROG");
  EXPECT_EQ(ReadBytes(d.dir / "PROG.k04"), "old");
  // The Esc discards the typed name and brings the earlier mask back.
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_TRUE(d.p.files.FileUnnamed);
  EXPECT_TRUE(d.SlotsClosed());

  // Y overwrites
  ASSERT_TRUE(d.Run(Typed("prog") + " Y", SaveAsDialog));
  // The typed lower-case name finds PROG.k04 and overwrites that file instead of creating a second
  // one beside it. The current name still keeps the typed case.
  EXPECT_EQ(ReadBytes(d.dir / "PROG.k04"), d.Written());
  EXPECT_FALSE(std::filesystem::exists(d.dir / "prog.k04"));
  EXPECT_EQ(d.p.files.CurrentFileName, "prog.k04");
  EXPECT_FALSE(d.p.files.FileUnnamed);
}

TEST(SaveAs, AMissingDirectoryIsReported) {
  Dialog d;
  ASSERT_TRUE(d.Run(Typed("nodir/PROG") + " Space", SaveAsDialog));
  // Five Del, ten characters and Enter are keys 0 to 15, so the message waits for key 16.
  EXPECT_EQ(d.ErrorBefore(16), "  Маршрут не найден !!!");
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_TRUE(d.p.files.FileUnnamed);
  EXPECT_FALSE(std::filesystem::exists(d.dir / "nodir"));
  EXPECT_TRUE(d.SlotsClosed());
}

TEST(SaveAs, EscInTheFieldOrInTheBrowserWritesNothing) {
  Dialog d;
  WriteBytes(d.dir / "sub" / "A.K04", "old");
  ASSERT_TRUE(d.Run("A B Esc", SaveAsDialog));
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  ASSERT_TRUE(d.Run(Typed("sub/*.k04") + " Esc", SaveAsDialog));
  // Esc in the field restores the old mask, but a pattern already confirmed with Enter stays when
  // the browser is left with Esc.
  EXPECT_EQ(d.p.files.FileMask, "sub/*.k04");
  EXPECT_EQ(ReadBytes(d.dir / "sub" / "A.K04"), "old");
  EXPECT_TRUE(d.p.files.FileUnnamed);
  EXPECT_EQ(d.p.files.CurrentFileName, "");
  EXPECT_TRUE(d.SlotsClosed());
}

TEST(SaveAs, AFileChosenInTheBrowserIsAlwaysAskedFor) {
  Dialog d;
  WriteBytes(d.dir / "A.K04", "old");
  // Enter on "*.k04", Enter on A.K04, N: the field shows the chosen name
  ASSERT_TRUE(d.Run("Enter Enter N Esc", SaveAsDialog));
  // The first Enter opens the browser and the second picks the file, so the question waits for key
  // 2.
  EXPECT_TRUE(d.QuestionBefore(2));
  EXPECT_EQ(d.FieldBefore(3), "A.K04");
  EXPECT_EQ(ReadBytes(d.dir / "A.K04"), "old");
  ASSERT_TRUE(d.Run("Enter Enter Y", SaveAsDialog));
  EXPECT_EQ(ReadBytes(d.dir / "A.K04"), d.Written());
  EXPECT_EQ(d.p.files.CurrentFileName, "A.K04");
  // A file picked in the browser gets its full directory with a closing slash, in code page 866,
  // whereas a typed name keeps just the directory that was typed.
  const std::string base = Cp866NameFromDisk(d.dir.path().string()) + "/";
  EXPECT_EQ(d.p.files.CurrentFileDir, base);
  EXPECT_EQ(d.p.files.FileMask, ShortenDirForMask(base) + "*.k04");
}

TEST(SaveAs, TheNameOfADirectoryIsAskedForThenRefused) {
  Dialog d;
  std::filesystem::create_directory(d.dir / "d.k04");
  ASSERT_TRUE(d.Run(Typed("d") + " y Space", SaveAsDialog));
  // Five Del, the letter and Enter are keys 0 to 6. The directory counts as an existing file, so
  // the question comes first and the refusal follows when the file is to be created.
  EXPECT_TRUE(d.QuestionBefore(7));
  EXPECT_EQ(d.ErrorBefore(8), "Запрет доступа к файлу !!!");
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_TRUE(d.p.files.FileUnnamed);
}

TEST(SaveAs, ATypedDirectoryAndExtensionAreKept) {
  Dialog d;
  std::filesystem::create_directory(d.dir / "sub");
  ASSERT_TRUE(d.Run(Typed("sub\\PROG.TXT"), SaveAsDialog));
  EXPECT_EQ(ReadBytes(d.dir / "sub" / "PROG.TXT"), d.Written());
  EXPECT_EQ(d.p.files.CurrentFileName, "PROG.TXT");
  // The backslash stays as typed, both here and in the mask.
  EXPECT_EQ(d.p.files.CurrentFileDir, "sub\\");
  EXPECT_EQ(d.p.files.FileMask, "sub\\*.k04");
}

TEST(SaveAs, ATypedLongDirectoryIsCutInTheMaskOnly) {
  Dialog d;
  const std::string deep = "thirty-one-character-directory/";
  std::filesystem::create_directory(d.dir / deep);
  // The directory has 31 characters and the pattern 5, one more than the field's 35.
  ASSERT_EQ((deep + "*.k04").size(), 36u);
  ASSERT_TRUE(d.Run(Typed(deep + "P"), SaveAsDialog));
  EXPECT_EQ(d.p.files.CurrentFileDir, deep);
  // A typed directory is cut at the field's length, so the mask ends in "*.k0". ShortenDirForMask,
  // in contrast, drops whole components.
  EXPECT_EQ(d.p.files.FileMask, (deep + "*.k04").substr(0, 35));
}

// ---- Save ----

TEST(Save, ANamedMicroprogramIsWrittenAtOnce) {
  Dialog d;
  std::filesystem::create_directory(d.dir / "sub");
  d.p.files.FileUnnamed = false;
  d.p.files.CurrentFileDir = "sub/";
  d.p.files.CurrentFileName = "NAMED.k04";
  // A value no dialog would produce, to show that a direct save leaves the mask alone.
  d.p.files.FileMask = "keep";
  ASSERT_TRUE(d.Run("", SaveFile));
  EXPECT_TRUE(d.host.shown.empty());  // no dialog, no message
  EXPECT_EQ(ReadBytes(d.dir / "sub" / "NAMED.k04"), d.Written());
  EXPECT_EQ(d.p.files.FileMask, "keep");
}

TEST(Save, AnUnnamedMicroprogramGoesToSaveAs) {
  Dialog d;
  EXPECT_TRUE(d.Run("Esc", SaveFile));
  EXPECT_NE(TextAt(d.Before(0), 10, 10, 49).find(" СОХРАНИТЬ КАК ... "), std::string::npos);
}

TEST(Save, AWriteThatFailsHalfWayKeepsTheOldFile) {
  Dialog d;
  const std::string old = OneAddress(1) + OneAddress(0);
  WriteBytes(d.dir / "WORK.k04", old);
  d.p.files.FileUnnamed = false;
  d.p.files.CurrentFileName = "WORK.k04";
  // Row 15 becomes the last one used, so 16 addresses of 32 cells at 3 bytes make the 1536 bytes
  // to write.
  d.p.store.ControlStore[15][3] = 1;
  FindLastUsedRow(d.p.store);
  auto faults = d.InstallFaults();
  faults->writeBudget = 768;  // half of the 1536 bytes
  ASSERT_TRUE(d.Run("Space", SaveFile));
  EXPECT_EQ(d.ErrorBefore(0), "   Критическая ошибка");
  // The old contents must survive whole, so the target may not be left truncated or half
  // overwritten when a write breaks off.
  EXPECT_EQ(ReadBytes(d.dir / "WORK.k04"), old);
  // The microprogram stays named, so the next F2 tries the same file again.
  EXPECT_FALSE(d.p.files.FileUnnamed);
  EXPECT_EQ(d.p.files.CurrentFileName, "WORK.k04");
}

TEST(Save, ShortenDirForMask) {
  EXPECT_EQ(ShortenDirForMask(""), "");
  EXPECT_EQ(ShortenDirForMask("sub\\"), "sub\\");
  // The longest directory that fits: 30 characters and the 5 of "*.k04" fill the field of 35.
  const std::string thirty = "/aaaaaaaaa/bbbbbbbbb/ccccccccc";  // 30 characters
  EXPECT_EQ(ShortenDirForMask(thirty), thirty);
  // These 34 characters are too many, so the last component is dropped, which leaves 25.
  EXPECT_EQ(ShortenDirForMask("/home/student/k1804/lab2/programs/"), "/home/student/k1804/lab2/");
  EXPECT_EQ(ShortenDirForMask("C:\\WORK\\A-VERY-LONG-NAME-OF-A-DIR\\"), "C:\\WORK\\");
  // When even the first component is too long, an absolute path shrinks to its root and a relative
  // one to nothing.
  EXPECT_EQ(ShortenDirForMask("/abcdefghijklmnopqrstuvwxyz0123456789/"), "/");
  EXPECT_EQ(ShortenDirForMask("abcdefghijklmnopqrstuvwxyz0123456789/"), "");
}

// ---- Open ----

TEST(Open, ATypedNameIsLoaded) {
  Dialog d;
  // The file sets the first cell of both addresses, so loading must turn [1][0] on and clear the
  // [1][31] set by the fixture.
  WriteBytes(d.dir / "TEST.k04", OneAddress(1) + OneAddress(1));
  ASSERT_TRUE(d.Run(Typed("TEST"), OpenFileDialog));
  EXPECT_EQ(d.p.files.CurrentFileName, "TEST.k04");
  EXPECT_EQ(d.p.files.CurrentFileDir, "");
  EXPECT_FALSE(d.p.files.FileUnnamed);
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_EQ(d.p.store.ControlStore[1][0], 1);
  EXPECT_EQ(d.p.store.ControlStore[1][31], 0);  // the old memory is gone
  EXPECT_TRUE(d.SlotsClosed());
  EXPECT_NE(TextAt(d.Before(0), 10, 10, 49).find(" ОТКРЫТЬ "), std::string::npos);
  EXPECT_EQ(TextAt(d.Before(0), 11, 12, 12), " Имя файла :");
}

// ---- a file named on the command line ----

TEST(OpenAtStart, TheFileIsLoadedAndBecomesTheCurrentFile) {
  // A full path and a bare name must lead to the same state.
  for (const bool absolute : {true, false}) {
    Dialog d;
    WriteBytes(d.dir / "Prog.k04", OneAddress(1) + OneAddress(1));
    const std::string given = absolute ? d.Native("Prog.k04") : "Prog.k04";
    ASSERT_TRUE(d.Run("", [&](Program& p) { OpenFileAtStart(p, given); })) << given;
    EXPECT_EQ(d.p.files.CurrentFileName, "Prog.k04") << given;
    EXPECT_FALSE(d.p.files.FileUnnamed) << given;
    EXPECT_EQ(d.p.store.ControlStore[1][0], 1) << given;
    EXPECT_EQ(d.p.store.ControlStore[1][31], 0) << given;
    EXPECT_TRUE(d.SlotsClosed()) << given;
    EXPECT_EQ(d.host.bells, 0) << given;
  }
}

// A name with letters the code page lacks is still found and read.
TEST(OpenAtStart, ANameOutsideTheCodePage) {
  Dialog d;
  // Only the euro sign is missing from code page 866; the Cyrillic letters have codes there. The
  // name therefore has to reach the disk in its native form, not by way of the code page.
  WriteBytes(d.dir / "задача€.k04", OneAddress(1));
  ASSERT_TRUE(d.Run("", [&](Program& p) { OpenFileAtStart(p, d.Native("задача€.k04")); }));
  EXPECT_EQ(d.p.store.ControlStore[0][0], 1);
  EXPECT_FALSE(d.p.files.FileUnnamed);
}

TEST(OpenAtStart, AMissingOrDamagedFileIsReportedAsF3ReportsIt) {
  {
    Dialog d;
    const MemoryWords memory = d.p.store.ControlStore;
    ASSERT_TRUE(d.Run("Space", [&](Program& p) { OpenFileAtStart(p, d.Native("nofile.k04")); }));
    EXPECT_EQ(d.ErrorBefore(0), "  Указанного файла нет.");
    EXPECT_EQ(d.p.store.ControlStore, memory);
    EXPECT_TRUE(d.p.files.FileUnnamed);
    EXPECT_TRUE(d.SlotsClosed());
  }
  {
    Dialog d;
    // The first cell is valid and the second is not a number, so the failure comes after reading
    // has begun.
    WriteBytes(d.dir / "bad.k04", "1\r\nx\r\n");
    ASSERT_TRUE(d.Run("Space", [&](Program& p) { OpenFileAtStart(p, d.Native("bad.k04")); }));
    // Which message appears is left open. The memory is not compared either, because a read that
    // breaks off can leave cells behind, as the BAD.k04 test shows.
    EXPECT_NE(d.ErrorBefore(0), "");
    EXPECT_TRUE(d.p.files.FileUnnamed);
    EXPECT_TRUE(d.SlotsClosed());
  }
}

TEST(Open, ANameIsFoundWhateverItsCase) {
  Dialog d;
  WriteBytes(d.dir / "Sub" / "TEST.K04", OneAddress(2));
  ASSERT_TRUE(d.Run(Typed("sub/test"), OpenFileDialog));
  EXPECT_EQ(d.p.store.ControlStore[0][0], 2);
  EXPECT_EQ(d.p.files.CurrentFileName, "test.k04");
  // The directory is kept as typed, not as it is spelled on disk, so a later save has to search
  // for it without regard to case again.
  EXPECT_EQ(d.p.files.CurrentFileDir, "sub/");
  // F2 later writes back into the same file
  d.p.store.ControlStore[0][0] = 1;
  FindLastUsedRow(d.p.store);
  ASSERT_TRUE(d.Run("", SaveFile));
  EXPECT_EQ(ReadBytes(d.dir / "Sub" / "TEST.K04"), OneAddress(1));
  EXPECT_FALSE(std::filesystem::exists(d.dir / "sub"));
}

TEST(Open, AMissingNameIsReportedAndNothingChanges) {
  Dialog d;
  const MemoryWords memory = d.p.store.ControlStore;
  ASSERT_TRUE(d.Run(Typed("nofile") + " Space", OpenFileDialog));
  // Five Del, six letters and Enter are keys 0 to 11, so the message waits for key 12.
  EXPECT_EQ(d.ErrorBefore(12), "  Указанного файла нет.");
  EXPECT_EQ(d.host.bells, 1);
  EXPECT_EQ(d.p.store.ControlStore, memory);
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_TRUE(d.p.files.FileUnnamed);
  EXPECT_TRUE(d.SlotsClosed());
}

TEST(Open, EscInTheFieldChangesNothing) {
  Dialog d;
  const MemoryWords memory = d.p.store.ControlStore;
  const TextScreen before = d.screen();
  ASSERT_TRUE(d.Run("x y Esc", OpenFileDialog));
  EXPECT_EQ(d.p.files.FileMask, "*.k04");
  EXPECT_EQ(d.p.store.ControlStore, memory);
  EXPECT_EQ(d.screen().cells, before.cells);
}

TEST(Open, APatternOpensTheBrowser) {
  Dialog d;
  WriteBytes(d.dir / "A.K04", OneAddress(1));
  WriteBytes(d.dir / "B.K04", OneAddress(3));
  ASSERT_TRUE(d.Run("Enter Down Enter", OpenFileDialog));
  // Before the Down key the list shows A in row 14 and B below it. The value 3 loaded next proves
  // that the second file was taken.
  EXPECT_EQ(TextAt(d.Before(1), 15, 15, 1), "B");
  EXPECT_EQ(d.p.store.ControlStore[0][0], 3);
  EXPECT_EQ(d.p.files.CurrentFileName, "B.K04");
  EXPECT_EQ(d.p.files.CurrentFileDir, Cp866NameFromDisk(d.dir.path().string()) + "/");
  EXPECT_FALSE(d.p.files.FileUnnamed);
  EXPECT_TRUE(d.SlotsClosed());
}

TEST(Open, ATypedDirectoryListsItsK04Files) {
  Dialog d;
  WriteBytes(d.dir / "sub" / "IN.K04", OneAddress(1));
  WriteBytes(d.dir / "sub" / "other.txt", "");
  ASSERT_TRUE(d.Run(Typed("sub/") + " Esc", OpenFileDialog));
  // Five Del, four characters and Enter are keys 0 to 9, so the list waits for key 10.
  const TextScreen& list = d.Before(10);
  EXPECT_EQ(TextAt(list, 15, 14, 2), "IN");
  // The blank second row shows that other.txt was left out: a directory typed without a pattern is
  // listed with *.k04.
  EXPECT_EQ(TextAt(list, 15, 15, 2), "  ");
  EXPECT_EQ(d.p.files.FileMask, "sub/*.k04");  // Esc in the browser
  EXPECT_TRUE(d.p.files.FileUnnamed);
}

TEST(Open, SubdirectoriesAndTheParentInTheBrowser) {
  Dialog d;
  // Neither the root nor sub holds a .k04 file, so the browser lists directories there. In deeper
  // there is a match, so the last Enter picks the file.
  WriteBytes(d.dir / "sub" / "deeper" / "X.K04", OneAddress(4));
  // fallback in the root (.., sub) -> sub (fallback: .., deeper) -> .. -> sub -> deeper -> X.K04
  ASSERT_TRUE(d.Run("Enter Down Enter Enter Down Enter Down Enter Enter", OpenFileDialog));
  EXPECT_EQ(d.p.store.ControlStore[0][0], 4);
  // The way back through ".." leaves no trace in the stored directory.
  EXPECT_EQ(d.p.files.CurrentFileDir, Cp866NameFromDisk(d.dir.path().string()) + "/sub/deeper/");
}

TEST(Open, AFileInALongDirectoryKeepsItsWholeDirectory) {
  Dialog d;
  const std::string deep = "a-long-directory-name";
  WriteBytes(d.dir / deep / "P.K04", OneAddress(1));
  const std::string dir = Cp866NameFromDisk((d.dir / deep).string()) + "/";
  // Makes sure the directory is long enough to need shortening, wherever the scratch directory
  // lies.
  ASSERT_GT(dir.size(), 30u);
  ASSERT_TRUE(d.Run(Typed(deep + "/*.k04") + " Enter", OpenFileDialog));
  EXPECT_EQ(d.p.files.CurrentFileDir, dir);
  EXPECT_EQ(d.p.files.FileMask, ShortenDirForMask(dir) + "*.k04");
  EXPECT_LE(d.p.files.FileMask.size(), 35u);
  // The slash before the pattern shows that the cut fell between components and not inside a name.
  EXPECT_EQ(d.p.files.FileMask.substr(d.p.files.FileMask.size() - 6), "/*.k04");
  EXPECT_LT(d.p.files.FileMask.size(), dir.size() + 5);
  // F2 writes the file back where it came from
  d.p.store.ControlStore[0][5] = 1;
  FindLastUsedRow(d.p.store);
  ASSERT_TRUE(d.Run("", SaveFile));
  EXPECT_EQ(ReadBytes(d.dir / deep / "P.K04"), d.Written());
}

TEST(Open, ADirectoryOfTheTypedNameCannotBeLoaded) {
  Dialog d;
  std::filesystem::create_directory(d.dir / "d.k04");
  const MemoryWords memory = d.p.store.ControlStore;
  ASSERT_TRUE(d.Run(Typed("d") + " Space", OpenFileDialog));
  // Keys 0 to 6 enter the name. Opening asks no question and goes straight to the error, with the
  // memory untouched.
  EXPECT_EQ(d.ErrorBefore(7), "Запрет доступа к файлу !!!");
  EXPECT_EQ(d.p.store.ControlStore, memory);
  EXPECT_TRUE(d.p.files.FileUnnamed);
  EXPECT_TRUE(d.SlotsClosed());
}

TEST(Open, AFileWhoseNameTheCodePageLacksIsOpenedAndSavedAgain) {
  Dialog d;
  WriteBytes(d.dir / "日本.k04", OneAddress(1));
  WriteBytes(d.dir / "中文.k04", OneAddress(2));  // shown the same: ??.k04
  ASSERT_TRUE(d.Run("Enter Down Enter", OpenFileDialog));
  EXPECT_EQ(d.p.files.CurrentFileName, "??.k04");
  // Both entries look alike in the list, so the loaded value tells which file was picked: 1 or 2.
  const int8_t loaded = d.p.store.ControlStore[0][0];
  const std::string chosen = loaded == 1 ? "日本.k04" : "中文.k04";
  d.p.store.ControlStore[3][3] = 1;
  FindLastUsedRow(d.p.store);
  ASSERT_TRUE(d.Run("", SaveFile));
  EXPECT_EQ(ReadBytes(d.dir / chosen), d.Written());
  EXPECT_EQ(ReadBytes(d.dir / (loaded == 1 ? "中文.k04" : "日本.k04")),
            OneAddress(loaded == 1 ? 2 : 1));
  EXPECT_FALSE(std::filesystem::exists(d.dir / "??.k04"));
}

TEST(Open, AFailedReadNamesTheFileButLeavesItUnnamed) {
  Dialog d;
  WriteBytes(d.dir / "BAD.k04", "1 0 1 x");
  ASSERT_TRUE(d.Run(Typed("BAD") + " Space", OpenFileDialog));
  EXPECT_EQ(d.ErrorBefore(9), "Неверный числовой формат.");
  EXPECT_EQ(d.p.files.CurrentFileName, "BAD.k04");
  // Still unnamed, so F2 leads to Save As instead of writing the partly loaded memory over the
  // damaged file.
  EXPECT_TRUE(d.p.files.FileUnnamed);
  // Cells read before the failure stay in memory: 1, 0 and 1 were stored before the x stopped the
  // load.
  EXPECT_EQ(d.p.store.ControlStore[0][2], 1);
}

// ---- the whole program ----

// Runs the program in a scratch working directory.
std::string FileBox(const ScriptSession& s) {
  return TextAt(s.program->console.screen(), 64, 3, 12);
}

TEST(FileScenario, F3ThenF2ThroughTheEditor) {
  ScratchDir dir;
  WriteBytes(dir / "TEST.k04", OneAddress(1));
  // Declared after the scratch directory and therefore destroyed before it.
  InWorkingDirectory cwd(dir.path());
  const ScriptSession opened = RunScript("Space F3 " + Typed("TEST"));
  EXPECT_EQ(FileBox(opened), "TEST.k04    ");
  EXPECT_EQ(opened.program->files.FileMask, "*.k04");
  EXPECT_EQ(TextAt(opened.program->console.screen(), 15, 8, 1), "1");

  const ScriptSession saved = RunScript("Space F3 " + Typed("TEST") + " Space Enter F2");
  EXPECT_EQ(FileBox(saved), "TEST.k04    ");
  std::vector<int> cells(32, 0);
  cells[0] = cells[31] = 1;  // Space changed the cell under the cursor, Enter stored the row
  EXPECT_EQ(ReadBytes(dir / "TEST.k04"), Lines(cells));
}

TEST(FileScenario, F2OnAnUnnamedMicroprogramSavesAs) {
  ScratchDir dir;
  InWorkingDirectory cwd(dir.path());
  const ScriptSession s = RunScript("Space 1 Enter F2 " + Typed("NEW"));
  EXPECT_EQ(FileBox(s), "NEW.k04     ");
  std::vector<int> cells(32, 0);
  cells[31] = 1;
  EXPECT_EQ(ReadBytes(dir / "NEW.k04"), Lines(cells));
}

TEST(FileScenario, LongNamesStayInsideTheFileBox) {
  ScratchDir dir;
  WriteBytes(dir / "a-rather-long-name.k04", OneAddress(1));
  InWorkingDirectory cwd(dir.path());
  const ScriptSession s = RunScript("Space F3 " + Typed("a-rather-long-name"));
  // The full name has 22 characters, but the box has room for 16, columns 64 to 79. The frame at
  // column 80 must stay intact.
  EXPECT_EQ(TextAt(s.program->console.screen(), 64, 3, 16), "a-rather-long-na");
  EXPECT_EQ(TextAt(s.program->console.screen(), 80, 3, 1), "│");
  EXPECT_EQ(TextAt(s.program->console.screen(), 56, 4, 1), "└");
  WriteBytes(dir / "B.k04", OneAddress(1));
  const ScriptSession shorter = RunScript("Space F3 " + Typed("a-rather-long-name") + " F3 " +
                                          Typed("B"));
  // The five characters of the new name are followed by eleven blanks, so nothing of the longer
  // name remains.
  EXPECT_EQ(TextAt(shorter.program->console.screen(), 64, 3, 16), "B.k04           ");
}

}  // namespace
}  // namespace k1804
