// The editor: start-up, the grid, the keys of the editor loop, shut-down.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "editor/editor_loop.h"
#include "hosts/script/script_host.h"
#include "script_screen.h"
#include "platform/cp866.h"
#include "run_screen/reset.h"

namespace k1804 {
namespace {

// Runs the whole program on scripted keys and checks the screen, the cursor and the program state
// that result, from the first help page to the release notice. The help covers the screen at
// start, so tests of the grid go through AfterHelp, while RunScript gives the keys from the very
// beginning. The grid shows address a in row 8 + a, with its 32 bits in groups of four at columns
// 15 to 53. Typed bits live in the edit row until Enter copies them to the control store, and many
// tests turn on that difference. The Reset tests call ResetMachine directly on a bare Program.
TEST(StartUp, MainScreenMatchesTheGoldenDump) {
  const ScriptSession s = AfterHelp("");
  std::ifstream in(K1804_SOURCE_DIR "/tests/golden/main_screen.txt", std::ios::binary);
  ASSERT_TRUE(in) << "golden file missing";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(s.Dump(), golden.str());
}

TEST(StartUp, FirstScreenIsTheHelpOverTheTitleAndKeyBar) {
  const ScriptSession s = RunScript("");
  EXPECT_EQ(Text(s, 23, 1, 32), "Микропроцессорный комплекс К1804");
  EXPECT_EQ(Text(s, 1, 25, 9), "F1:помощь");
  EXPECT_EQ(Text(s, 35, 2, 11), " ПОДСКАЗКА ");
  EXPECT_EQ(Text(s, 1, 10, 4), "    ") << "the grid is not drawn yet";
  EXPECT_EQ(Attr(s, 1, 10), 0x2F);
}

TEST(StartUp, TheKeyThatClosesTheHelpHasNoOtherEffect) {
  const ScriptSession s = RunScript("1");
  // Had the 1 reached the editor, this bit would be 1, the cursor would have moved left to column
  // 52 and the editing notice would fill the 20 cells at column 58.
  EXPECT_EQ(Text(s, 53, 8, 1), "0");
  EXPECT_EQ(Cursor(s), (std::pair{53, 8}));
  EXPECT_EQ(Text(s, 58, 23, 20), std::string(20, ' '));
}

TEST(StartUp, InitialFieldsAndHighlightedRow) {
  const ScriptSession s = AfterHelp("");
  EXPECT_EQ(Text(s, 58, 6, 21), "Режим: автоматический");
  EXPECT_EQ(Text(s, 58, 3, 18), "ФАЙЛ: noname00.k04");
  EXPECT_EQ(Text(s, 58, 9, 21), "Начальный адрес: 0000");
  // Address 5 stands in row 8 + 5 = 13, in decimal and then in binary.
  EXPECT_EQ(Text(s, 3, 13, 8), " 5  0101");
  // The highlight reaches one column past the bits on either side, 14 and 54; the next row down
  // keeps the plain 0x2F.
  for (int column = 14; column <= 54; ++column) EXPECT_EQ(Attr(s, column, 8), 0x7F) << column;
  EXPECT_EQ(Attr(s, 14, 9), 0x2F);
  EXPECT_EQ(Attr(s, 1, 2), 0x2F) << "light top-left edge";
  EXPECT_EQ(Attr(s, 55, 2), 0x20) << "dark top-right corner";
  EXPECT_EQ(Attr(s, 30, 24), 0x20) << "dark bottom edge";
  EXPECT_EQ(Attr(s, 1, 1), 79);
  EXPECT_EQ(Attr(s, 5, 25), 127);
  EXPECT_EQ(Attr(s, 71, 25), 112);
  EXPECT_EQ(Cursor(s), (std::pair{53, 8}));
  EXPECT_TRUE(s.program->console.screen().cursorVisible);
}

TEST(Editor, CursorRulesAcrossTheBlankColumns) {
  struct Case {
    const char* keys;
    int column;
  };
  // Columns 19, 24 and so on are blanks between groups, and the cursor jumps over them: Right from
  // 18 lands on 20, Left from 20 on 18. End goes to the leftmost bit and Home to the rightmost,
  // and the cursor stops at both ends. Each typed bit moves it left, so eight of them go from 53
  // past two blanks to 43.
  for (const Case& c :
       {Case{"End Right Right Right", 18}, Case{"End Right Right Right Right", 20},
        Case{"End Right Right Right Right Left", 18}, Case{"End Left", 15}, Case{"Right", 53},
        Case{"End Home", 53}, Case{"Left Left Left Left", 48}, Case{"1 1 1 1 1 1 1 1", 43}}) {
    const ScriptSession s = AfterHelp(c.keys);
    EXPECT_EQ(Cursor(s).first, c.column) << c.keys;
  }
}

TEST(Editor, BitEntryFromRightToLeft) {
  const ScriptSession s = AfterHelp("1 1 1 1 1 1 1 1");
  EXPECT_EQ(Text(s, 15, 8, 39), "0000 0000 0000 0000 0000 0000 1111 1111");
  EXPECT_EQ(Text(s, 58, 23, 20), "Режим редактирования");
  EXPECT_TRUE(s.program->run.EditedSinceStart);
  // Index 31 is the rightmost bit, the first one typed here.
  EXPECT_EQ(s.program->store.ControlStore[0][31], 0) << "not stored before Enter";
  const ScriptSession zeros = AfterHelp("End 1 0 0 0");
  // At the left end the cursor can't move on, so each further digit overwrites the same bit and
  // the last 0 wins.
  EXPECT_EQ(Cursor(zeros).first, 15);
  EXPECT_EQ(zeros.program->store.EditRow[0], 0);
  const ScriptSession space = AfterHelp("Space Left Space Space");
  EXPECT_EQ(Text(space, 52, 8, 2), "01");
}

TEST(Editor, EnterStoresAndMarksRows) {
  // Address 4 stored with a one: yellow once the memory holds it.
  ScriptSession s = AfterHelp("Down Down Down Down 1 Enter");
  // Four Downs reach address 4, in row 12. Enter then moves to row 13 and back to column 53,
  // though typing the 1 had moved the cursor left.
  EXPECT_EQ(s.program->store.ControlStore[4][31], 1);
  EXPECT_TRUE(s.program->store.RowStoredMarks[4]);
  EXPECT_EQ(Attr(s, 53, 12), 0x2E);
  EXPECT_EQ(Cursor(s), (std::pair{53, 13}));
  // An all-zero row stored above the last used row is marked; below it, not.
  s = AfterHelp("Down Down Down 1 Enter Up Up Up Enter Down Down Down Down Down Down Enter");
  // Enter after address 3 moves to 4, three Ups lead to 1, and the zero row stored there lies
  // above the used row 3.
  EXPECT_TRUE(s.program->store.RowStoredMarks[1]);
  EXPECT_FALSE(s.program->store.RowStoredMarks[7]);
  EXPECT_EQ(Attr(s, 53, 9), 0x2E);
  EXPECT_EQ(Attr(s, 53, 15), 0x2F);
  // Enter on address 15 stays there.
  s = AfterHelp("PgDn 1 Enter");
  // Row 23 is address 15, the last one, so Enter has no next row to move to.
  EXPECT_EQ(Cursor(s), (std::pair{53, 23}));
  EXPECT_EQ(s.program->editor.CursorAddress, 15);
  // Editing a stored row clears its mark.
  s = AfterHelp("1 Enter Up 0");
  // Enter had moved on to address 1, so Up is needed to come back; typing any bit, even a 0, is
  // enough to clear the mark.
  EXPECT_FALSE(s.program->store.RowStoredMarks[0]);
  EXPECT_EQ(Attr(s, 50, 8), 0x7F);
}

TEST(Editor, MovingAwayDropsUnstoredChanges) {
  const ScriptSession s = AfterHelp("1 Down Up");
  // Coming back to an address loads the edit row from memory, which still holds 0 because Enter
  // was not pressed.
  EXPECT_EQ(s.program->store.EditRow[31], 0);
  EXPECT_EQ(Text(s, 53, 8, 1), "0");
}

TEST(Editor, IgnoredKeysChangeNothing) {
  const ScriptSession before = AfterHelp("1 Enter");
  const ScriptSession after = AfterHelp("1 Enter a Z Bksp Tab Esc Byte:200 Ins Del");
  // The dump lists beeps besides the screen, so an ignored key must stay silent as well.
  EXPECT_EQ(after.Dump(), before.Dump());
}

// The 1 is typed but not stored, so the memory still counts as empty although the edit row does
// not.
TEST(Editor, EmptyMemoryMakesF2AndF6Beep) {
  const ScriptSession s = AfterHelp("1 F6 F2");
  EXPECT_NE(s.Dump().find("beeps 100/75 100/15\n"), std::string::npos) << s.Dump();
  EXPECT_FALSE(s.program->run.RunStarted);
}

TEST(Editor, F5TogglesTheModeBox) {
  ScriptSession s = AfterHelp("F5");
  // Both texts are padded to the box's 15 cells, so the shorter word wipes out the longer one
  // completely.
  EXPECT_EQ(Text(s, 65, 6, 15), "   пошаговый   ");
  EXPECT_EQ(s.program->run.RunMode, RunModeKind::Step);
  s = AfterHelp("F5 F5");
  EXPECT_EQ(Text(s, 65, 6, 15), "автоматический ");
}

TEST(Editor, F10EndsWithTheReleaseNotice) {
  const ScriptSession s = AfterHelp("1 Enter F10");
  EXPECT_TRUE(s.endedByItself);
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(Text(s, 1, 25, 15), "   Release 1.41");
  EXPECT_EQ(Attr(s, 1, 25), 0x2F);
  EXPECT_EQ(Text(s, 1, 8, 20), std::string(20, ' '));
  EXPECT_EQ(Attr(s, 1, 8), 0x07);
}

// Topics follow the bit fields, not the groups of four: columns 25 and 30 share topic 5, with
// topic 4 between them. The blank columns 19 and 24 give 0.
TEST(Editor, ContextHelpTopicByColumn) {
  struct Case {
    int column, topic;
  };
  for (const Case& c : {Case{15, 2}, Case{18, 2}, Case{19, 0}, Case{20, 3}, Case{24, 0},
                        Case{25, 5}, Case{26, 4}, Case{28, 4}, Case{30, 5}, Case{31, 6},
                        Case{35, 7}, Case{38, 7}, Case{40, 8}, Case{45, 9}, Case{53, 10}}) {
    EXPECT_EQ(ContextHelpFor(c.column), c.topic) << c.column;
  }
}

TEST(Editor, F1OnM1AndM0ShowsTheShiftPage) {
  // Eight Rights from column 15 lead to column 25 and twelve to column 30, as the blanks are
  // skipped; these are the two columns of topic 5.
  for (const char* keys : {"End Right Right Right Right Right Right Right Right F1",
                           "End Right Right Right Right Right Right Right Right Right Right Right "
                           "Right F1"}) {
    const ScriptSession s = AfterHelp(keys);
    EXPECT_TRUE(s.program->windowSlots[window_slot::kHelp].IsOpen) << keys;
    EXPECT_NE(s.Dump().find("M1, M0 - управление сдвигом:"), std::string::npos) << keys;
  }
}

TEST(Reset, DataResetKeepsTheMemoryAndTheCursor) {
  Program p;
  p.store.ControlStore[3][5] = 1;
  p.store.EditRow[2] = 1;
  p.machine.RegisterFile[4] = 9;
  p.machine.Q = 3;
  p.machine.StackPointer = 1;
  p.machine.ExternalAddress = 6;
  p.machine.CA = 7;
  p.run.RunStarted = true;
  p.machine.MicroCounter = 2;
  p.editor.CursorAddress = 5;
  p.pathMarks[MarkOperandA] = true;
  ResetMachine(p, false);
  EXPECT_EQ(p.store.ControlStore[3][5], 1);
  EXPECT_EQ(p.store.EditRow[2], 1);
  EXPECT_EQ(p.machine.RegisterFile[4], 0);
  EXPECT_EQ(p.machine.Q, 0);
  // The stack pointer's reset value is 3, not 0, and the micro counter takes the external address,
  // 6.
  EXPECT_EQ(p.machine.StackPointer, 3);
  EXPECT_EQ(p.machine.MicroCounter, 6);
  EXPECT_EQ(p.machine.CA, 7) << "codes of the last microinstruction stay";
  EXPECT_FALSE(p.run.RunStarted);
  EXPECT_EQ(p.editor.CursorAddress, 5);
  EXPECT_FALSE(p.pathMarks[MarkOperandA]);
  EXPECT_FALSE(p.pathMarks[MarkNextFromExternal]) << "unnamed microprogram";
  // The same reset is repeated with a named file, since the mark for the external address is set
  // only then.
  p.files.FileUnnamed = false;
  ResetMachine(p, false);
  EXPECT_TRUE(p.pathMarks[MarkNextFromExternal]);
}

// Unlike the data reset, this one also clears the memory, the external address, the run mode and
// the file's named state, and puts the edit cursor back on the rightmost bit, cell 31.
TEST(Reset, FullResetClearsEverything) {
  Program p;
  p.store.ControlStore[3][5] = 1;
  p.store.RowStoredMarks[3] = true;
  p.run.ExternalAddressBits = {1, 0, 1, 0};
  p.machine.ExternalAddress = 10;
  p.run.RunMode = RunModeKind::Step;
  p.run.EditedSinceStart = true;
  p.files.FileUnnamed = false;
  p.editor.CursorCell = 3;
  ResetMachine(p, true);
  EXPECT_EQ(p.store.ControlStore[3][5], 0);
  EXPECT_FALSE(p.store.RowStoredMarks[3]);
  EXPECT_EQ(p.run.ExternalAddressBits, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(p.machine.ExternalAddress, 0);
  EXPECT_EQ(p.run.RunMode, RunModeKind::Automatic);
  EXPECT_FALSE(p.run.EditedSinceStart);
  EXPECT_TRUE(p.files.FileUnnamed);
  EXPECT_EQ(p.editor.CursorCell, 31);
  EXPECT_EQ(p.editor.CursorOffset, 40);
  std::string mode;
  // Counted from 0, these cells are columns 65 to 79 of row 6, the mode box, so the reset must
  // also have redrawn it.
  for (int c = 64; c < 79; ++c) mode += static_cast<char>(p.console.screen().at(c, 5).character);
  EXPECT_EQ(Cp866ToUtf8(mode), "автоматический ");
}

}  // namespace
}  // namespace k1804
