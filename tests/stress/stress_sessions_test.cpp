// Long sessions: every window, dialog and the diagrams opened and closed
// thousands of times in one run of the program. The memory the program holds
// at the editor loop must not grow from one round to the next.
#include <iostream>

#include "stress_support.h"

namespace k1804 {
namespace {

using namespace stress;

struct Round {
  const char* what;
  const char* keys;  // one round, from the editor loop back to it
  int rounds;
};

void PrintTo(const Round& r, std::ostream* os) { *os << r.what; }

// Loads PROG.K04, so that saving and running have something to work on.
const std::string kPrologue = "Enter F3" + std::string(kClearField) + "\"PROG\" Enter";
constexpr int kWarmUpRounds = 20;
// The sanitizers' unoptimised build draws a diagram some twenty times slower:
// a quarter of the rounds still shows a leak per round, within the time limit.
#ifdef K1804_STRESS_ASAN
constexpr int kRoundDivisor = 4;
#else
constexpr int kRoundDivisor = 1;
#endif

class LongSession : public ::testing::TestWithParam<Round> {
 protected:
  LongSession() {
    PutFile("PROG.K04", fuzzing::K04FromListing("IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT\n"
                                                "IS=\"D 0\" ID=RB=F B=2 CA=PUSH\n"
                                                "IS=\"A B\" ID=RB=F A=1 B=2 CA=CONT\n"
                                                "IS=\"0 B\" IF=~R+S+C0 ID=RB=F B=1 CA=CONT\n"
                                                "IS=\"0 B\" ID=NOP B=2 CA=LOOP~Z\n"));
  }

  std::string Keys(int rounds) const {
    std::string keys = kPrologue;
    for (int i = 0; i < rounds; ++i) keys += std::string(" ") + GetParam().keys;
    return keys;
  }

  // The bytes in use at every wait of the editor loop.
  std::vector<size_t> Samples(int rounds, SessionReport* report = nullptr) {
    std::vector<size_t> samples;
    samples.reserve(static_cast<size_t>(rounds) * 8 + 64);
    waitsElsewhere = 0;
    SessionReport r = Session(Keys(rounds), nullptr, [&](fuzzing::CheckingHost& host) {
      host.recordSounds = false;  // the script host would keep every beep
      host.onWait = [&](const Program&) { ++waitsElsewhere; };
      host.onEditorWait = [&](const Program&) {
        --waitsElsewhere;
        samples.push_back(BytesInUse());
      };
    });
    if (report) *report = std::move(r);
    return samples;
  }

  WorkingTree tree;
  int waitsElsewhere = 0;  // in the windows, dialogs and diagrams
};

TEST_P(LongSession, MemoryStaysFlat) {
  const Round& round = GetParam();
  // How many editor-loop waits the prologue and one round take.
  const size_t before = Samples(0).size();
  const size_t perRound = Samples(1).size() - before;
  ASSERT_GT(perRound, 0u) << "a round goes back to the editor loop";

  const int rounds = round.rounds / kRoundDivisor;
  const long rssBefore = ResidentKilobytes();
  SessionReport report;
  const std::vector<size_t> samples = Samples(rounds, &report);
  const long rssAfter = ResidentKilobytes();
  ASSERT_EQ(samples.size(), before + perRound * rounds) << "every round came back";
  EXPECT_GE(waitsElsewhere, rounds) << "every round waited in its window";
  EXPECT_TRUE(report.lastWaitInEditor);

  const size_t warm = samples[before + perRound * kWarmUpRounds - 1];
  const size_t last = samples.back();
  const long growth = static_cast<long>(last) - static_cast<long>(warm);
  std::cout << "[ memory ] " << round.what << ": " << rounds << " rounds, in use after "
            << kWarmUpRounds << " rounds " << warm << " B, at the end " << last << " B (" << growth
            << " B), resident " << rssBefore << " -> " << rssAfter << " kB\n";
  RecordProperty("bytes_in_use_growth", std::to_string(growth));
  EXPECT_LE(growth, 512) << round.what << ": the memory grows with the rounds";
}

INSTANTIATE_TEST_SUITE_P(
    EveryWindow, LongSession,
    ::testing::Values(
        Round{"help on a field", "F1 x", 3000}, Round{"help on the editor keys", "C-F1 x", 3000},
        Round{"registers", "F8 x", 3000}, Round{"menu", "F9 Esc", 3000},
        Round{"external address", "F9 Enter Space Esc", 3000},
        Round{"start-up help from the menu", "F9 Down Enter x", 3000},
        Round{"open dialog", "F3 Esc", 3000}, Round{"directory list", "F3 Enter Esc", 3000},
        Round{"error message", "F3 Del Del Del Del Del \"NOPE\" Enter x", 2000},
        Round{"open and load", "F3 Del Del Del Del Del \"PROG\" Enter", 2000},
        Round{"save as", "F9 Down Down Down Down Down Enter Esc", 3000},
        Round{"overwrite question",
              "F9 Down Down Down Down Down Enter Del Del Del Del Del \"PROG\" Enter n Esc", 2000},
        Round{"run", "F6 F6", 2000}, Round{"diagrams", "F7 Space Enter Space Esc", 2000}),
    [](const ::testing::TestParamInfo<Round>& test) {
      std::string name;
      for (char c : std::string(test.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace k1804
