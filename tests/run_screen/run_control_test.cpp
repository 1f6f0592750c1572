// Running microprograms from the editor: start, step, automatic run, Esc, panels.
#include <gtest/gtest.h>

#include "hosts/script/script_host.h"
#include "script_screen.h"
#include "platform/cp866.h"

namespace k1804 {
namespace {

// Keys that type one microinstruction given as 32 binary digits (cell 0
// first) into the cursor row and store it: bits are typed from cell 31 leftwards.
std::string Row(std::string_view bits) {
  std::string keys;
  // Testing i before the decrement lets the unsigned index reach 0 and still end the loop.
  for (size_t i = bits.size(); i-- > 0;) {
    // The blanks only group the digits: the 39 characters of each row below give 32 bit keys.
    if (bits[i] == ' ') continue;
    keys += bits[i];
    keys += ' ';
  }
  // The trailing blank lets rows and further keys be joined directly, as in kThreeConts + "F6".
  return keys + "Enter ";
}

//                                BR   CA   M1ID M0IS C0IF A    B    D
const std::string kCont = Row("0000 0010 0000 0000 0000 0000 0000 0000");
// BR is 0, so the row at address 0 branches to itself and adds D = 1 to register 0 in each cycle.
// An automatic run of it goes on until Esc.
const std::string kIncrementR0Loop = Row("0000 0001 0011 0101 0000 0000 0000 0001");
// Must stay below kCont: strings at namespace scope in one source file are initialised from top to
// bottom.
const std::string kThreeConts = kCont + kCont + kCont;

std::string StatusLine(const ScriptSession& s) { return Text(s, 58, 23, 20); }
std::string Marker(const ScriptSession& s, int address) { return Text(s, 11, 8 + address, 2); }
std::string Beeps(const ScriptSession& s) {
  const std::string dump = s.Dump();
  // The newline in the search finds the word only at the start of a line. Without such a line, at
  // + 1 wraps to 0 and the first line of the dump comes back.
  const size_t at = dump.find("\nbeeps");
  return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

TEST(RunControl, AutomaticRunOfThreeRows) {
  ScriptSession s = AfterHelp(kThreeConts + "F6");
  EXPECT_EQ(StatusLine(s), "  Начало программы  ");
  EXPECT_EQ(Marker(s, 0), "═►");
  EXPECT_FALSE(s.program->console.screen().cursorVisible) << "hidden while waiting for F6";
  // A new session, so the rows are typed again. The first F6 only shows the prompt; the second
  // starts the run.
  s = AfterHelp(kThreeConts + "F6 F6");
  EXPECT_EQ(StatusLine(s), "Программа выполнена.");
  EXPECT_EQ(Marker(s, 0), "  ") << "the editor erases the marker after a finished run";
  EXPECT_EQ(Beeps(s), "beeps 100/30");
  EXPECT_EQ(Text(s, 58, 12, 4), "0000") << "back at the start address";
  EXPECT_FALSE(s.program->run.RunStarted);
  EXPECT_EQ(s.program->machine.StopAddress, 3);
}

TEST(RunControl, StepModeMovesTheMarker) {
  ScriptSession s = AfterHelp("F5 " + kThreeConts + "F6 F6");
  EXPECT_EQ(Marker(s, 1), "═►");
  EXPECT_EQ(Marker(s, 0), "  ");
  EXPECT_EQ(Text(s, 58, 12, 4), "0001");
  EXPECT_EQ(StatusLine(s), std::string(20, ' ')) << "unnamed: no start notice";
  // One F6 for the prompt and three for the rows at 0, 1 and 2. Three beeps are expected here,
  // against one for a whole automatic run.
  s = AfterHelp("F5 " + kThreeConts + "F6 F6 F6 F6");
  EXPECT_EQ(StatusLine(s), "Программа выполнена.");
  EXPECT_EQ(Beeps(s), "beeps 100/30 100/30 100/30");
  s = AfterHelp("F5 " + kThreeConts + "F6 F6 F6 F6 F6");
  EXPECT_EQ(StatusLine(s), "  Начало программы  ") << "the next F6 starts afresh";
}

TEST(RunControl, EscInterruptsAndF6ContinuesWithoutAFreshStart) {
  ScriptSession s = AfterHelp(kIncrementR0Loop + "F6 F6 Idle:1000 Esc");
  EXPECT_EQ(StatusLine(s), "Программа прервана. ");
  EXPECT_TRUE(s.program->run.RunStarted);
  EXPECT_EQ(s.program->machine.MicroCounter, 0);
  EXPECT_EQ(Beeps(s), "beeps");
  // RunStarted is still set after Esc, so a single F6 resumes without the prompt.
  s = AfterHelp(kIncrementR0Loop + "F6 F6 Idle:1000 Esc F6 Idle:1000 Esc");
  EXPECT_EQ(StatusLine(s), "Программа прервана. ");
  EXPECT_EQ(Marker(s, 0), "  ") << "erased by the cycles of the second call";
  s = AfterHelp(kIncrementR0Loop + "F6 F6 Idle:1 Esc");
  EXPECT_EQ(Marker(s, 0), "═►") << "interrupted in the first cycle after the fresh start";
  EXPECT_EQ(s.program->machine.RegisterFile[0], 0);
}

TEST(RunControl, InterruptedRunKeepsItsRegisters) {
  // Step mode after an interrupted automatic run continues from the registers.
  ScriptSession s = AfterHelp(kIncrementR0Loop + "F6 F6 Idle:1000 Esc F5 F6");
  // Taken after one step. The second script adds one more F6, so the comparison needs Idle:1000 to
  // run the same number of cycles in both sessions. Registers hold four bits: 15 + 1 gives 0.
  const int r0 = s.program->machine.RegisterFile[0];
  s = AfterHelp(kIncrementR0Loop + "F6 F6 Idle:1000 Esc F5 F6 F6");
  EXPECT_EQ(s.program->machine.RegisterFile[0], (r0 + 1) % 16);
}

TEST(RunControl, StartPromptSwallowsPlainKeysAndOtherFunctionKeysCancel) {
  ScriptSession s = AfterHelp(kThreeConts + "F6 a Esc F6");
  EXPECT_EQ(StatusLine(s), "Программа выполнена.");
  s = AfterHelp(kThreeConts + "F6 F5");
  EXPECT_EQ(StatusLine(s), std::string(20, ' '));
  EXPECT_FALSE(s.program->run.RunStarted);
  EXPECT_EQ(Text(s, 65, 6, 15), "автоматический ") << "the F5 was taken by the prompt";
  // Unlike F5, which the prompt uses up, F10 here also ends the program.
  s = AfterHelp(kThreeConts + "F6 F10");
  EXPECT_TRUE(s.endedByItself);
  EXPECT_EQ(Text(s, 1, 25, 15), "   Release 1.41");
}

TEST(RunControl, EditingDuringARunStartsAfresh) {
  // One step is done, so without the typed 0 the third F6 would execute address 1 instead of
  // showing the prompt.
  ScriptSession s = AfterHelp("F5 " + kThreeConts + "F6 F6 Up 0 F6");
  EXPECT_EQ(StatusLine(s), "  Начало программы  ");
}

TEST(RunControl, RegistersWindowShowsTheValues) {
  ScriptSession s = AfterHelp("F5 " + kIncrementR0Loop + "F6 F6 F6 F6 F8");
  EXPECT_EQ(s.program->machine.RegisterFile[0], 3);
  EXPECT_EQ(Text(s, 16, 12, 9), "  Rg0=  3");
  s = AfterHelp("F5 " + kIncrementR0Loop + "F6 F6 F6 F6 F8 Space F4 F8");
  EXPECT_EQ(Text(s, 16, 12, 9), "  Rg0=  0");
}

TEST(Menu, WrapsAroundAndEscLeavesTheScreenAsBefore) {
  const ScriptSession before = AfterHelp(kCont);
  // Up wraps from the first item to the last, and the first Down wraps back. Equal dumps also mean
  // that the menu added no beep.
  const ScriptSession after = AfterHelp(kCont + "F9 Up Down Down Esc");
  EXPECT_EQ(after.Dump(), before.Dump());
  const ScriptSession up = AfterHelp("F9 Up");
  EXPECT_EQ(up.program->console.screen().at(24, 14).attribute, 0x7F) << "item 6 highlighted";
  EXPECT_EQ(up.program->console.screen().at(24, 9).attribute, 0x2E);
}

TEST(Menu, ExternalAddressDialog) {
  ScriptSession s = AfterHelp("F9 Enter 1 1 0 1 Enter");
  EXPECT_EQ(Text(s, 75, 9, 4), "1101");
  EXPECT_EQ(s.program->machine.ExternalAddress, 13);
  EXPECT_EQ(s.program->machine.MicroCounter, 13);
  // Esc in the second dialog does not bring back 1101: both the typed digit and the earlier
  // address give way to 0.
  s = AfterHelp("F9 Enter 1 1 0 1 Enter F9 Enter 1 Esc");
  EXPECT_EQ(Text(s, 75, 9, 4), "0000");
  EXPECT_EQ(s.program->machine.ExternalAddress, 0);
}

TEST(RunControl, StartAddressBeyondTheProgramRunsTheEmptyRow) {
  // Start at 5 with a program at 0..2: the empty row is CJ~Z 0 and branches to 0.
  ScriptSession s = AfterHelp("F5 " + kThreeConts + "F9 Enter 0 1 0 1 Enter F6 F6");
  // Step mode stops after one cycle, so the counter shows the branch itself, from 5 to 0.
  EXPECT_EQ(s.program->machine.MicroCounter, 0);
  EXPECT_EQ(Marker(s, 0), "═►");
}

}  // namespace
}  // namespace k1804
