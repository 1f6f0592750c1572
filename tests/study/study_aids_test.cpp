// The study aids through the whole program: Shift-F6 takes back a cycle,
// Ctrl-F8 sets breakpoints that an automatic run stops before, and the study
// panel tells the same as the listing and the batch run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing.h"
#include "run/batch_run.h"
#include "run/cycle_history.h"
#include "example_sessions.h"
#include "script_screen.h"
#include "study/study_panel.h"
#include "machine/cycle.h"
#include "machine/microinstruction.h"

namespace k1804 {
namespace {

struct StepBackCase {
  const char* example;
  int steps;  // N: then Shift-F6 must leave what N - 1 steps leave
};

class StepBack : public ::testing::TestWithParam<StepBackCase> {};

// In step mode the first F6 shows the start, each further F6 is one cycle.
TEST_P(StepBack, TakesBackExactlyTheLastCycle) {
  const InExamples here;
  const StepBackCase c = GetParam();
  const std::string start = Open(c.example) + "F5 F6 ";
  ScriptSession back = AfterHelp(start + Repeat("F6", c.steps) + "S-F6");
  ScriptSession before = AfterHelp(start + Repeat("F6", c.steps - 1));
  EXPECT_EQ(MachineText(back), MachineText(before));
  EXPECT_EQ(PanelsAndMarker(back), PanelsAndMarker(before));
  EXPECT_EQ(StatusLine(back), std::string(20, ' ')) << "blank, as during a step";
  // And the run goes on from there as it would have.
  ScriptSession again = AfterHelp(start + Repeat("F6", c.steps) + "S-F6 F6");
  ScriptSession straight = AfterHelp(start + Repeat("F6", c.steps));
  EXPECT_EQ(MachineText(again), MachineText(straight));
}

// Pushes and a loop (count_loop), calls and returns (subroutine), shifts
// through Q, the status latch, the carry; the last step of each one finishes
// its run, so Shift-F6 also takes back the end of a run.
INSTANTIATE_TEST_SUITE_P(
    Examples, StepBack,
    ::testing::Values(StepBackCase{"count_loop", 2}, StepBackCase{"count_loop", 9},
                      StepBackCase{"count_loop", 17}, StepBackCase{"subroutine", 3},
                      StepBackCase{"subroutine", 6}, StepBackCase{"subroutine", 8},
                      StepBackCase{"shift_through_q", 3}, StepBackCase{"shift_through_q", 5},
                      StepBackCase{"status_latch", 4}, StepBackCase{"add_with_carry", 7}),
    [](const auto& test) {
      return std::string(test.param.example) + "_" + std::to_string(test.param.steps);
    });

TEST(StepBack, SeveralInARowAndAfterAnAutomaticRun) {
  const InExamples here;
  ScriptSession back = AfterHelp(Open("count_loop") + "F6 F6 S-F6 S-F6 S-F6");
  ScriptSession before = AfterHelp(Open("count_loop") + "F5 F6 " + Repeat("F6", 14));
  // An automatic run sets StopAddress only where it stops, a step at every
  // cycle; all else is the same.
  back.program->machine.StopAddress = before.program->machine.StopAddress;
  EXPECT_EQ(MachineText(back), MachineText(before));
  EXPECT_EQ(PanelsAndMarker(back), PanelsAndMarker(before));
}

TEST(StepBack, BeepsWhenThereIsNothingToTakeBack) {
  const InExamples here;
  // At the start prompt: a beep, the prompt stays, and F6 still runs.
  ScriptSession s = AfterHelp(Open("count_loop") + "F6 S-F6");
  EXPECT_EQ(Beeps(s), "beeps 100/75");
  EXPECT_EQ(StatusLine(s), "  Начало программы  ");
  s = AfterHelp(Open("count_loop") + "F6 S-F6 F6");
  EXPECT_EQ(StatusLine(s), "Программа выполнена.");
  // Before any run, after a store, after the data reset.
  for (const std::string& keys :
       {Open("count_loop") + "S-F6", Open("count_loop") + "F6 F6 Enter S-F6",
        Open("count_loop") + "F6 F6 F4 S-F6"}) {
    ScriptSession without = AfterHelp(keys.substr(0, keys.size() - 5));
    ScriptSession with = AfterHelp(keys);
    EXPECT_EQ(Beeps(with), Beeps(without) + " 100/75") << keys;
    EXPECT_EQ(MachineText(with), MachineText(without)) << keys;
  }
}

TEST(StepBack, AnInterruptedCycleIsNotOneToTakeBack) {
  // Row 0 jumps to itself (CA=J, BR=0) and counts in R0: a run that only Esc
  // ends. The bits are typed from cell 31 leftwards.
  //                      BR   CA   M1ID M0IS C0IF A    B    D
  const std::string bits = "0000 0001 0011 0011 1000 0000 0000 0000";
  std::string loop;
  for (size_t i = bits.size(); i-- > 0;)
    if (bits[i] != ' ') loop += std::string(1, bits[i]) + " ";
  loop += "Enter ";
  ScriptSession s = AfterHelp(loop + "F6 F6 Idle:2000 Esc S-F6");
  ASSERT_EQ(StatusLine(s), std::string(20, ' '));
  const uint64_t cycles = s.program->run.CyclesInRun;
  ASSERT_GT(cycles, 64u) << "batches were made";
  // The same number of single steps, from the start.
  ScriptSession steps = AfterHelp(loop + "F5 F6 " + Repeat("F6", static_cast<int>(cycles)));
  steps.program->machine.StopAddress = s.program->machine.StopAddress;
  EXPECT_EQ(MachineText(s), MachineText(steps))
      << "the half-done cycle and the last whole one taken back";
}

// Looking at the diagrams (F7, then Esc) after a take-back leaves the run as
// it is: under way, the marker shown, and the next F6 goes on from there. The
// take-back brings back the run's status with its state: it stopped where
// the marker is, not where an earlier run stopped.
TEST(StepBack, TheDiagramsNeverEndTheRunTakenBack) {
  const InExamples here;
  for (const std::string& run : {Open("count_loop") + "F6 F6 ",           // automatic, to its end
                                 Open("count_loop") + "F5 F6 F6 F6 F6 ",  // step by step
                                 Open("subroutine") + "F6 F6 "}) {
    SCOPED_TRACE(run);
    ScriptSession back = AfterHelp(run + "S-F6 S-F6");
    ScriptSession looked = AfterHelp(run + "S-F6 S-F6 F7 Esc");
    ASSERT_TRUE(back.program->run.RunStarted);
    EXPECT_EQ(back.program->machine.StopAddress, back.program->machine.MicroCounter);
    EXPECT_EQ(MachineText(looked), MachineText(back));
    EXPECT_EQ(PanelsAndMarker(looked), PanelsAndMarker(back));
    EXPECT_NE(StatusLine(looked), "Программа выполнена.");
    // The diagrams leave step mode on: F6 makes the next cycle of the run
    // (afresh, it would show the start and make none).
    ScriptSession lookedThenOn = AfterHelp(run + "S-F6 S-F6 F7 Esc F6");
    EXPECT_EQ(lookedThenOn.program->run.CyclesInRun, back.program->run.CyclesInRun + 1)
        << "F6 goes on, not afresh";
  }
}

// However the run stopped (its end, a breakpoint, Esc, a step), Shift-F6
// takes back at least ten thousand cycles.
TEST(StepBack, ReachesTenThousandCyclesAfterEveryKindOfStop) {
  constexpr int kReach = 10000;
  // Row 0 counts in R0 and jumps to itself (as in the test of Esc above);
  // row 1 is never reached, so the run goes on until a key or a breakpoint.
  const std::string bits = "0000 0001 0011 0011 1000 0000 0000 0000";
  std::string loop;
  for (size_t i = bits.size(); i-- > 0;)
    if (bits[i] != ' ') loop += std::string(1, bits[i]) + " ";
  loop += "Enter ";
  struct Case {
    const char* what;
    std::string keys;
  } cases[] = {
      {"Esc", loop + "F6 F6 Idle:30000 Esc "},
      {"Esc at once", loop + "F6 F6 Idle:12000 Esc "},
      {"breakpoint", loop + "Up C-F8 F6 F6 " + Repeat("F6", 10500)},
      {"steps", loop + "F5 F6 " + Repeat("F6", 10200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptSession s = AfterHelp(c.keys);
    const uint64_t cycles = s.program->run.CyclesInRun;
    ASSERT_GT(cycles, static_cast<uint32_t>(kReach)) << "the run was long enough";
    int taken = 0;
    while (taken < kReach && s.program->history.TakeBack(*s.program)) ++taken;
    EXPECT_EQ(taken, kReach);
    EXPECT_EQ(s.program->run.CyclesInRun, cycles - kReach);
  }
}

// The state after each cycle of a run that counts for ever, as the batch
// run writes it.
std::vector<std::string> StatesOfALoop(Simulation& s, int cycles) {
  EncodeField(s.store.ControlStore[0], FieldCA, 1);  // J 0
  EncodeField(s.store.ControlStore[0], FieldIS, 3);  // 0, B
  EncodeField(s.store.ControlStore[0], FieldID, 3);  // RB=F
  EncodeField(s.store.ControlStore[0], FieldC0, 1);  // + 1
  FindLastUsedRow(s.store);
  std::vector<std::string> states;
  Simulation copy = s;
  for (int k = 0; k <= cycles; ++k) {
    std::string line;
    AppendTraceLine(line, 0, 0, copy);
    states.push_back(line);
    RunCycles(copy.machine, copy.pathMarks, copy.store, 1);
  }
  return states;
}

// Checkpoints every cycle: the newest ten thousand are kept. Checkpoints
// every 50 cycles: the cycles between are made again. Checkpoints every 256
// cycles (an automatic run's batches) over a long run: ten thousand cycles
// still reach back, and only the few checkpoints that span them are held.
TEST(CycleHistory, TakesBackToEveryEarlierCycleItReaches) {
  struct Case {
    int every, cycles;
    bool reachesFurther;  // the oldest checkpoint kept lies further back than needed
  };
  const int capacity = static_cast<int>(CycleHistory::kCapacity);
  for (const Case c :
       {Case{1, capacity + 5, false}, Case{50, 1000, false}, Case{256, 3 * capacity, true}}) {
    Simulation s;
    const std::vector<std::string> states = StatesOfALoop(s, c.cycles);
    CycleHistory history;
    for (int k = 0; k < c.cycles; ++k) {
      if (k % c.every == 0) history.Record(s);
      RunCycles(s.machine, s.pathMarks, s.store, 1);
      ++s.run.CyclesInRun;
    }
    EXPECT_LE(history.checkpoints(), static_cast<size_t>(capacity / c.every + 2)) << c.every;
    const int reachable = std::min(capacity, c.cycles);
    for (int k = c.cycles - 1; k >= c.cycles - reachable; --k) {
      ASSERT_TRUE(history.TakeBack(s)) << "every " << c.every << ", back to cycle " << k;
      ASSERT_EQ(s.run.CyclesInRun, static_cast<uint32_t>(k));
      std::string line;
      AppendTraceLine(line, 0, 0, s);
      ASSERT_EQ(line, states[k]) << "every " << c.every << ", cycle " << k;
    }
    EXPECT_LE(history.BytesHeld(), 1'000'000u);
    if (c.reachesFurther) continue;
    // Step by step, the ring holds one checkpoint beyond the reach (the room
    // an interrupted cycle's checkpoint takes); nothing reaches further.
    const bool oneMore = history.TakeBack(s);
    EXPECT_EQ(oneMore, c.every == 1 && c.cycles > capacity) << c.every;
    const std::string before = states[c.cycles - reachable - (oneMore ? 1 : 0)];
    EXPECT_FALSE(history.TakeBack(s)) << "nothing reaches further back";
    std::string line;
    AppendTraceLine(line, 0, 0, s);
    EXPECT_EQ(line, before) << "a refused take-back changes nothing";
  }
}

std::string MarkAt(const ScriptSession& s, int address) { return Text(s, 2, 8 + address, 1); }

TEST(Breakpoints, MarkTheRowAndStopTheAutomaticRunBeforeIt) {
  const InExamples here;
  const std::string three = Open("count_loop") + "Down Down Down C-F8 ";
  ScriptSession s = AfterHelp(three);
  EXPECT_EQ(MarkAt(s, 3), "■");
  EXPECT_EQ(Attr(s, 2, 11), 0x2C) << "light red on the grid's green";
  s = AfterHelp(three + "F6 F6");
  EXPECT_EQ(StatusLine(s), "Точка останова.     ");
  EXPECT_EQ(s.program->machine.MicroCounter, 3);
  EXPECT_EQ(s.program->run.CyclesInRun, 3u) << "rows 0, 1, 2; row 3 not executed";
  EXPECT_EQ(Text(s, 11, 11, 2), "═►");
  EXPECT_EQ(Text(s, 58, 12, 4), "0011") << "the panels as after a step";
  // F6 goes on from the breakpoint and stops there at the next pass.
  s = AfterHelp(three + "F6 F6 F6");
  EXPECT_EQ(StatusLine(s), "Точка останова.     ");
  EXPECT_EQ(s.program->run.CyclesInRun, 6u);
  // Ctrl-F8 again clears it: the run goes to its end.
  s = AfterHelp(three + "C-F8 F6 F6");
  EXPECT_EQ(MarkAt(s, 3), " ");
  EXPECT_EQ(StatusLine(s), "Программа выполнена.");
}

TEST(Breakpoints, NeverBeforeTheFirstCycleNorOnARowNotReached) {
  const InExamples here;
  ScriptSession plain = AfterHelp(Open("count_loop") + "F6 F6");
  for (const std::string& marks : {std::string("C-F8 "), std::string("PgDn C-F8 PgUp ")}) {
    ScriptSession s = AfterHelp(Open("count_loop") + marks + "F6 F6");
    EXPECT_EQ(MachineText(s), MachineText(plain)) << marks;
    EXPECT_EQ(StatusLine(s), "Программа выполнена.") << marks;
  }
}

TEST(Breakpoints, KeptByTheDataResetDroppedByOpenAndClear) {
  const InExamples here;
  const std::string marked = Open("count_loop") + "Down C-F8 ";
  EXPECT_EQ(MarkAt(AfterHelp(marked + "F4"), 1), "■");
  EXPECT_TRUE(AfterHelp(marked + "F6 F6").program->run.Breakpoints[1]) << "runs keep them";
  ScriptSession reopened = AfterHelp(marked + Open("count_loop"));
  EXPECT_EQ(MarkAt(reopened, 1), " ");
  EXPECT_FALSE(reopened.program->run.Breakpoints[1]);
  ScriptSession cleared = AfterHelp(marked + "F9 Down Down Down Enter");
  EXPECT_EQ(MarkAt(cleared, 1), " ");
  EXPECT_FALSE(cleared.program->run.Breakpoints[1]);
}

// A run left going for days passes 2^32 cycles; the count goes on.
TEST(StudyPanel, TheCycleCountDoesNotWrap) {
  Program p(nullptr);
  p.run.CyclesInRun = (uint64_t{1} << 32) - 1;
  ++p.run.CyclesInRun;
  p.run.CyclesInRun += 5;
  EXPECT_NE(PanelRows(p)[PanelCycles].find("Тактов: 4294967301"), std::string::npos)
      << PanelRows(p)[PanelCycles];
}

// A host whose keyboard cannot send Ctrl-F7 and Ctrl-F8 (the Linux console).
struct ConsoleLikeHost : Host {
  void ShowText(const TextScreen&) override {}
  bool EnterGraphics() override { return false; }
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override {}
  void WaitForKeys(std::chrono::milliseconds, KeyQueue&) override {}
  void Beep(int, int) override {}
  void Bell() override {}
  std::string StudyKeyInstead(std::string_view key) const override {
    if (key == "Ctrl-F7") return "Shift-F7";
    if (key == "Ctrl-F8") return "Shift-F8";
    return {};
  }
};

// The panel names the keys the host's keyboard sends, and says which ones
// stand in for keys it cannot send.
TEST(StudyPanel, NamesTheKeyToUseWhereTheTerminalCannotSendOne) {
  Program plain(nullptr);
  std::vector<std::string> rows = PanelRows(plain);
  EXPECT_NE(rows[PanelKeys + 1].find("Ctrl-F7  панель"), std::string::npos);
  EXPECT_EQ(rows[PanelKeys + 4].find_first_not_of(' '), std::string::npos);
  ConsoleLikeHost host;
  Program console(&host);
  rows = PanelRows(console);
  EXPECT_NE(rows[PanelKeys + 1].find("Shift-F7 панель"), std::string::npos);
  EXPECT_NE(rows[PanelKeys + 2].find("Shift-F8 точка останова"), std::string::npos);
  EXPECT_NE(rows[PanelKeys + 3].find("Shift-F6 такт назад"), std::string::npos);
  EXPECT_NE(rows[PanelKeys + 4].find("Ctrl-F7 не доходит: жмите Shift-F7"), std::string::npos);
  EXPECT_NE(rows[PanelKeys + 5].find("Ctrl-F8 не доходит: жмите Shift-F8"), std::string::npos);
}

TEST(StudyPanel, TellsTheCursorRowTheRunAndTheMachine) {
  const InExamples here;
  ScriptSession s = AfterHelp(Open("subroutine") + "Down F6 F6");
  const std::vector<std::string> rows = PanelRows(*s.program);
  EXPECT_NE(rows[PanelCursorRow].find("Строка 01"), std::string::npos);
  std::string words;
  for (const FieldText& f : FieldTexts(s.program->store.ControlStore[1])) words += f.text + " ";
  const std::string shown = rows[PanelCursorRow + 1] + rows[PanelCursorRow + 2];
  for (const FieldText& f : FieldTexts(s.program->store.ControlStore[1]))
    EXPECT_NE(shown.find(f.text), std::string::npos) << f.text;
  EXPECT_NE(rows[PanelExecutedRow].find("Выполнена строка 02"), std::string::npos)
      << rows[PanelExecutedRow];
  EXPECT_NE(rows[PanelCycles].find("Тактов: 8"), std::string::npos);
  EXPECT_NE(rows[PanelRegisters].find("R1  1100"), std::string::npos) << rows[PanelRegisters];
  EXPECT_NE(rows[PanelStackPointer].find("3"), std::string::npos);
  EXPECT_NE(rows[PanelBreakpoints].find("нет"), std::string::npos);
  EXPECT_NE(rows[PanelKeys + 3].find("Shift-F6"), std::string::npos);
}

TEST(StudyPanel, MarksTheDigitsNotYetStored) {
  const InExamples here;
  // Row 0 of count_loop holds D=5; its lowest bit (cell 31, under the
  // cursor) is 1, so typing 1 changes nothing and 0 makes D=4.
  EXPECT_EQ(
      PanelRows(*AfterHelp(Open("count_loop") + "1").program)[PanelCursorRow].find("не записано"),
      std::string::npos);
  ScriptSession s = AfterHelp(Open("count_loop") + "0");
  SideCells cells{};
  PaintStudyPanel(*s.program, cells);
  const std::vector<std::string> rows = PanelRows(*s.program);
  EXPECT_NE(rows[PanelCursorRow].find("не записано"), std::string::npos) << rows[PanelCursorRow];
  // The color of the first cell of a field's text on the two rows.
  const auto colorOf = [&](const std::string& field) {
    for (int row = PanelCursorRow + 1; row <= PanelCursorRow + 2; ++row) {
      std::string text;
      for (const Cell& cell : cells[row]) text += static_cast<char>(cell.character);
      const size_t at = text.find(field);
      if (at != std::string::npos) return cells[row][at].attribute & 0x0F;
    }
    return -1;
  };
  EXPECT_EQ(colorOf("D=4"), 12) << "light red: not yet stored";
  EXPECT_EQ(colorOf("CA=CONT"), 15) << "white: as stored";
}

}  // namespace
}  // namespace k1804
