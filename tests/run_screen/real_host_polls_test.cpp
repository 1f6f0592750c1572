// The automatic run as the hosts a person sits at drive it: they are asked
// for keys only every PollInterval() KeyPressed calls (the window and the
// page 64, the terminal 256), so the run control makes the cycles between in
// batches, a path the script host (asked at every call) never takes. Each
// scenario runs at both intervals and must end as it does a poll at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_sessions.h"
#include "hosts/script/script_host.h"
#include "platform/cp866.h"
#include "platform/host.h"
#include "script_screen.h"
#include "study/study_panel.h"

namespace k1804 {
namespace {

// A session on the examples at the given interval.
ScriptSession Session(const std::string& keys, int pollInterval) {
  const InExamples here;
  return RunScript("Space " + keys, pollInterval);
}

// Row 0 jumps to itself (CA=J, BR=0) and counts in R0: a run that only Esc
// ends. The bits are typed from cell 31 leftwards.
std::string EndlessLoop() {
  //                      BR   CA   M1ID M0IS C0IF A    B    D
  const std::string bits = "0000 0001 0011 0011 1000 0000 0000 0000";
  std::string keys;
  for (size_t i = bits.size(); i-- > 0;)
    if (bits[i] != ' ') keys += std::string(1, bits[i]) + " ";
  return keys + "Enter ";
}

class RealHostPolls : public ::testing::TestWithParam<int> {
 protected:
  int interval() const { return GetParam(); }
  ScriptSession Batched(const std::string& keys) const { return Session(keys, interval()); }
  // The same keys a poll at a time: the screen, the sounds and the machine
  // must be the same.
  void ExpectAsAPollAtATime(const std::string& keys) const { ExpectAsAPollAtATime(keys, keys); }
  // keys batched as plainKeys a poll at a time.
  void ExpectAsAPollAtATime(const std::string& keys, const std::string& plainKeys) const {
    const ScriptSession batched = Batched(keys);
    const ScriptSession plain = Session(plainKeys, 1);
    EXPECT_EQ(batched.Dump(), plain.Dump()) << keys;
    EXPECT_EQ(MachineText(batched), MachineText(plain)) << keys;
    EXPECT_EQ(PanelRows(*batched.program), PanelRows(*plain.program)) << keys;
  }
};

// count_loop runs rows 0 and 1, then five passes of rows 2-4 (17 cycles). A
// breakpoint on row 3 stops every pass before it, each F6 going on from there.
TEST_P(RealHostPolls, ABreakpointStopsEveryPassOfALoop) {
  const std::string marked = Open("count_loop") + "Down Down Down C-F8 F6 ";
  for (int pass = 0; pass < 5; ++pass) {
    const std::string keys = marked + Repeat("F6", pass + 1);
    const ScriptSession s = Batched(keys);
    EXPECT_EQ(StatusLine(s), "Точка останова.     ") << "pass " << pass;
    EXPECT_EQ(s.program->machine.MicroCounter, 3) << "pass " << pass;
    EXPECT_EQ(s.program->run.CyclesInRun, static_cast<uint32_t>(3 + 3 * pass)) << "pass " << pass;
    EXPECT_EQ(Text(s, 11, 11, 2), "═►") << "pass " << pass;
    ExpectAsAPollAtATime(keys);
  }
  const ScriptSession done = Batched(marked + Repeat("F6", 6));
  EXPECT_EQ(StatusLine(done), "Программа выполнена.");
  EXPECT_EQ(done.program->machine.RegisterFile[2], 15);
}

TEST_P(RealHostPolls, ARunWithoutBreakpointsEndsAsAPollAtATime) {
  for (const char* example : {"count_loop", "subroutine", "shift_through_q", "status_latch"})
    ExpectAsAPollAtATime(Open(example) + "F6 F6");
}

// Shift-F6 after an automatic run goes back to the checkpoint before the last
// batch and makes the cycles between again.
TEST_P(RealHostPolls, StepBackAfterAnAutomaticRunIsTheStepBeforeIt) {
  const ScriptSession back = Batched(Open("count_loop") + "F6 F6 S-F6 S-F6 S-F6");
  const ScriptSession steps = Session(Open("count_loop") + "F5 F6 " + Repeat("F6", 14), 1);
  EXPECT_EQ(back.program->run.CyclesInRun, 14u);
  // An automatic run sets StopAddress only where it stops, a step at every
  // cycle; all else is the same.
  back.program->machine.StopAddress = steps.program->machine.StopAddress;
  EXPECT_EQ(MachineText(back), MachineText(steps));
  EXPECT_EQ(PanelsAndMarker(back), PanelsAndMarker(steps));
  ExpectAsAPollAtATime(Open("count_loop") + "F6 F6 S-F6 S-F6 S-F6");
  ExpectAsAPollAtATime(Open("count_loop") + "Down Down Down C-F8 F6 F6 F6 F6 S-F6");
}

// The cycles made again leave the working row alone: Enter then stores the
// cursor row as it stands, not the last row those cycles fetched.
TEST_P(RealHostPolls, EnterAfterAStepBackStoresTheCursorRowUnchanged) {
  for (const std::string& run : {std::string("F6 F6 "), std::string("F6 F6 S-F6 S-F6 "),
                                 std::string("Down Down Down C-F8 F6 F6 F6 Up Up Up ")}) {
    const std::string keys = Open("count_loop") + run + "S-F6 Enter";
    const ScriptSession opened = Batched(Open("count_loop"));
    const ScriptSession s = Batched(keys);
    EXPECT_EQ(s.program->store.ControlStore, opened.program->store.ControlStore) << keys;
    for (int address = 0; address < 16; ++address)
      EXPECT_EQ(Text(s, 13, 8 + address, 39), Text(opened, 13, 8 + address, 39))
          << keys << ", row " << address;
  }
}

// The Esc typed after Idle:N comes at the first ask after N KeyPressed calls,
// so a batching host interrupts up to an interval later (its first ask in a
// run comes when the calls left from before have passed). Whenever it comes,
// the screen and the machine are those of a run interrupted a poll at a time
// after as many cycles.
TEST_P(RealHostPolls, EscInterruptsAndF6GoesOn) {
  const ScriptSession s = Batched(EndlessLoop() + "F6 F6 Idle:3000 Esc");
  EXPECT_EQ(StatusLine(s), "Программа прервана. ");
  EXPECT_TRUE(s.program->run.RunStarted);
  EXPECT_EQ(s.program->machine.MicroCounter, 0);
  EXPECT_EQ(Beeps(s), "beeps");
  const uint64_t cycles = s.program->run.CyclesInRun;
  const auto within = static_cast<uint32_t>(interval());
  EXPECT_GE(cycles + within, 3000u) << "the Esc waited";
  EXPECT_LT(cycles, 3000u + within) << "and came at an ask soon after";
  EXPECT_EQ(s.program->machine.RegisterFile[0], cycles % 16) << "R0 counts the cycles";
  ExpectAsAPollAtATime(EndlessLoop() + "F6 F6 Idle:3000 Esc",
                       EndlessLoop() + "F6 F6 Idle:" + std::to_string(cycles + 1) + " Esc");
  // F6 goes on without a fresh start, and Esc stops it again.
  const ScriptSession again = Batched(EndlessLoop() + "F6 F6 Idle:3000 Esc F6 Idle:3000 Esc");
  EXPECT_EQ(StatusLine(again), "Программа прервана. ");
  EXPECT_GT(again.program->run.CyclesInRun, cycles + 2000);
  EXPECT_EQ(Text(again, 11, 8, 2), "  ") << "erased by the cycles of the second call";
  // Esc at the first ask.
  const ScriptSession first = Batched(EndlessLoop() + "F6 F6 Idle:1 Esc");
  EXPECT_EQ(StatusLine(first), "Программа прервана. ");
  EXPECT_LT(first.program->run.CyclesInRun, within);
}

TEST_P(RealHostPolls, StepBackAfterEscTakesBackTheLastWholeCycle) {
  const ScriptSession s = Batched(EndlessLoop() + "F6 F6 Idle:3000 Esc S-F6");
  ASSERT_EQ(StatusLine(s), std::string(20, ' '));
  const uint64_t cycles = s.program->run.CyclesInRun;
  ASSERT_GT(cycles, static_cast<uint32_t>(interval())) << "batches were made";
  ScriptSession steps = Session(EndlessLoop() + "F5 F6 " + Repeat("F6", static_cast<int>(cycles)),
                                1);
  steps.program->machine.StopAddress = s.program->machine.StopAddress;
  EXPECT_EQ(MachineText(s), MachineText(steps))
      << "the half-done cycle and the last whole one taken back";
  EXPECT_EQ(PanelsAndMarker(s), PanelsAndMarker(steps));
  ExpectAsAPollAtATime(EndlessLoop() + "F6 F6 Idle:3000 Esc S-F6",
                       EndlessLoop() + "F6 F6 Idle:" + std::to_string(cycles + 2) + " Esc S-F6");
}

INSTANTIATE_TEST_SUITE_P(Hosts, RealHostPolls,
                         ::testing::Values(host_timing::kPollInterval,
                                           host_timing::kTerminalPollInterval),
                         [](const auto& test) {
                           return test.param == host_timing::kPollInterval ? "WindowAndPage"
                                                                           : "Terminal";
                         });

}  // namespace
}  // namespace k1804
