// The translated cycles against the plain ones, state for state: random
// programs (rows of zeros and ones, and rows with other cells), every start
// address, batches of many sizes one after another, row masks as the run
// control makes them.
#include "machine/translated_cycles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "row_fields.h"

namespace k1804 {
namespace {

static_assert(std::has_unique_object_representations_v<MachineState>,
              "the state compares as bytes");

// Every byte of the state that differs, by name.
std::string Differences(const MachineState& plain, const MachineState& translated) {
  std::ostringstream out;
  auto byte = [&](const char* name, uint8_t a, uint8_t b) {
    if (a != b) out << ' ' << name << " plain " << int(a) << " translated " << int(b) << ';';
  };
#define K1804_COMPARE(member) byte(#member, plain.member, translated.member)
  K1804_COMPARE(Q), K1804_COMPARE(A), K1804_COMPARE(B), K1804_COMPARE(D), K1804_COMPARE(IS);
  K1804_COMPARE(IF), K1804_COMPARE(ID), K1804_COMPARE(C0), K1804_COMPARE(M);
  K1804_COMPARE(APort), K1804_COMPARE(BPort), K1804_COMPARE(OperandR), K1804_COMPARE(OperandS);
  K1804_COMPARE(F), K1804_COMPARE(WriteBackValue), K1804_COMPARE(Y), K1804_COMPARE(YLatch);
  K1804_COMPARE(CY), K1804_COMPARE(Z), K1804_COMPARE(F3), K1804_COMPARE(OVR);
  K1804_COMPARE(PR0), K1804_COMPARE(PR3), K1804_COMPARE(PQ0), K1804_COMPARE(PQ3);
  K1804_COMPARE(BR), K1804_COMPARE(CA), K1804_COMPARE(MicroCounter), K1804_COMPARE(StackPointer);
  K1804_COMPARE(ExternalAddress), K1804_COMPARE(RunStartAddress), K1804_COMPARE(StopAddress);
#undef K1804_COMPARE
  for (int i = 0; i < 4; ++i)
    byte(("StatusLatch[" + std::to_string(i) + "]").c_str(), plain.StatusLatch[i],
         translated.StatusLatch[i]);
  for (int i = 0; i < 16; ++i)
    byte(("R" + std::to_string(i)).c_str(), plain.RegisterFile[i], translated.RegisterFile[i]);
  for (int i = 0; i < 5; ++i)
    byte(("stack" + std::to_string(i)).c_str(), plain.AddressStack[i], translated.AddressStack[i]);
  return out.str();
}

// A machine, its marks and its memory, run one way or the other.
struct Machine {
  MachineState machine;
  PathMarks marks;
  MicroprogramStore store;
};

struct Microprogram {
  MemoryWords cells{};
  uint8_t lastUsed = 15;
};

// Rows of any fields of their tables, and (when oddRows) some rows whose
// cells are other small numbers, as a file can hold them.
Microprogram RandomProgram(std::mt19937& random, bool oddRows) {
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Microprogram p;
  for (MicroWord& word : p.cells) {
    if (oddRows && below(4) == 0) {
      for (int8_t& cell : word) cell = static_cast<int8_t>(below(3) == 0 ? below(7) - 3 : below(2));
      continue;
    }
    const RowFields f{.BR = below(16),
                      .CA = below(16),
                      .M = below(4),
                      .ID = below(8),
                      .IS = below(8),
                      .C0 = below(2),
                      .IF = below(8),
                      .A = below(16),
                      .B = below(16),
                      .D = below(16)};
    word = EncodeRow(f);
  }
  p.lastUsed = static_cast<uint8_t>(below(3) == 0 ? below(16) : 15);
  return p;
}

// A state that cycles can leave: registers and stack anywhere, the pointer at
// any depth, the latch and the flags any bits; now and then a state only odd
// cells make (an OVR over 1).
MachineState RandomState(std::mt19937& random, int start) {
  auto below = [&](int n) { return static_cast<uint8_t>(random() % static_cast<unsigned>(n)); };
  MachineState m;
  for (uint8_t& r : m.RegisterFile) r = below(16);
  for (uint8_t& a : m.AddressStack) a = below(17);
  constexpr uint8_t kDepths[] = {3, 2, 1, 0, 255, 4};
  m.StackPointer = kDepths[below(6)];
  m.Q = below(16), m.Y = below(16);
  m.Z = below(2), m.F3 = below(2), m.OVR = below(8) == 0 ? 5 : below(2), m.CY = below(2);
  for (uint8_t& b : m.StatusLatch) b = below(2);
  m.CA = below(16);
  m.ExternalAddress = below(16);
  m.MicroCounter = static_cast<uint8_t>(start);
  return m;
}

constexpr uint64_t kBatchSizes[] = {1, 2, 3, 5, 16, 17, 64, 1, 250, 1000};

// Runs both ways in the same batches (sizes from kBatchSizes, masks from
// `masks`) and requires every result and the whole state alike after each.
void ExpectSameRuns(const Microprogram& program, const MachineState& start, const uint16_t* masks,
                    size_t maskCount, const std::string& what) {
  Machine plain, translated;
  for (Machine* r : {&plain, &translated}) {
    r->machine = start;
    r->store.ControlStore = program.cells;
    r->store.LastUsedAddress = program.lastUsed;
  }
  for (size_t b = 0; b < std::size(kBatchSizes); ++b) {
    const uint16_t rows = masks[b % maskCount];
    const CycleRun p = RunCycles(plain.machine, plain.marks, plain.store, kBatchSizes[b], rows);
    const CycleRun t = RunTranslatedCycles(translated.machine, translated.marks, translated.store,
                                           kBatchSizes[b], rows);
    const std::string where = what + ", batch " + std::to_string(b);
    ASSERT_EQ(p.cycles, t.cycles) << where;
    ASSERT_EQ(p.pastEnd, t.pastEnd) << where;
    ASSERT_EQ(p.lastAddress, t.lastAddress) << where;
    ASSERT_EQ(std::memcmp(&plain.machine, &translated.machine, sizeof(MachineState)), 0)
        << where << ":" << Differences(plain.machine, translated.machine);
    ASSERT_EQ(plain.marks.bits, translated.marks.bits) << where;
    ASSERT_EQ(plain.store.EditRow, translated.store.EditRow) << where;
    if (p.pastEnd) {  // on as a new F6 would go, from the start again
      plain.machine.MicroCounter = translated.machine.MicroCounter = start.MicroCounter;
    }
  }
}

TEST(TranslatedCycles, AgreeWithThePlainCycleOnRandomPrograms) {
  std::mt19937 random(1804);
  const uint16_t allRows[] = {kAllRows};
  for (int program = 0; program < 300; ++program) {
    const bool oddRows = program % 3 == 2;
    const Microprogram p = RandomProgram(random, oddRows);
    for (int start = 0; start < kAddresses; ++start)
      ExpectSameRuns(p, RandomState(random, start), allRows, 1,
                     "program " + std::to_string(program) + (oddRows ? " (odd rows)" : "") +
                         ", start " + std::to_string(start));
  }
}

// The run control stops before rows with breakpoints and before rows whose
// marker is not yet erased: a batch must stop there as the plain one does.
TEST(TranslatedCycles, StopBeforeTheRowsLeftOutAsThePlainCycleDoes) {
  std::mt19937 random(42);
  for (int program = 0; program < 200; ++program) {
    const Microprogram p = RandomProgram(random, program % 2 == 1);
    uint16_t masks[4];
    for (uint16_t& m : masks) m = static_cast<uint16_t>(random() | random());
    masks[1] = kAllRows;
    for (int start = 0; start < kAddresses; ++start)
      ExpectSameRuns(
          p, RandomState(random, start), masks, std::size(masks),
          "masked program " + std::to_string(program) + ", start " + std::to_string(start));
  }
}

// Hand-made cases where the packed form has edges: a call from the last row
// (which pushes 16), pushes into a full stack, pops from an empty one, JV to
// a switch setting, a shift for every M, and a state a cycle with C0 = 5 left.
TEST(TranslatedCycles, AgreeOnTheEdgesOfTheStackTheShifterAndTheLatch) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, RowFields>> rows;
    uint8_t stackPointer;
    uint8_t overflow;  // OVR of the state at the start
  };
  const Case cases[] = {
      {"call from the last row",
       {{15, {.BR = 3, .CA = 5, .ID = 3, .IS = 5, .A = 2, .B = 2, .D = 1}},
        {3, {.CA = 6, .M = 3, .ID = 7, .IS = 1, .A = 2, .B = 4}}},
       3,
       0},
      {"pushes into a full stack",
       {{0, {.CA = 9, .M = 1, .ID = 4, .IS = 0, .IF = 1, .A = 1, .B = 1}},
        {1, {.BR = 0, .CA = 5, .M = 2, .ID = 6, .IS = 3, .IF = 2, .B = 3}}},
       255,
       0},
      {"pops from an empty stack",
       {{0, {.CA = 10, .M = 3, .ID = 5, .IS = 2, .IF = 4}},
        {1, {.CA = 6, .M = 1, .ID = 7, .IS = 6, .IF = 7, .D = 9}},
        {2, {.CA = 8, .M = 2, .ID = 4, .IS = 4, .IF = 5, .A = 3}}},
       4,
       0},
      {"JV and loops on the latch",
       {{0, {.BR = 2, .CA = 4, .M = 3, .ID = 6, .IS = 7, .C0 = 1, .IF = 0, .D = 15}},
        {2, {.CA = 11, .ID = 0, .IS = 5, .IF = 1, .A = 5, .D = 7}},
        {3, {.CA = 3, .ID = 2, .IS = 1, .IF = 6, .A = 7, .B = 8}}},
       3,
       0},
      {"an OVR of 5 at the start",
       {{0, {.BR = 1, .CA = 14, .ID = 3, .IS = 1, .IF = 0, .A = 1, .B = 2}},
        {1, {.BR = 0, .CA = 1, .ID = 1, .IS = 0, .IF = 3}}},
       3,
       5},
  };
  const uint16_t allRows[] = {kAllRows};
  for (const Case& c : cases) {
    Microprogram p;
    for (MicroWord& w : p.cells) w = EncodeRow({});
    for (const auto& [address, fields] : c.rows) p.cells[address] = EncodeRow(fields);
    for (int start = 0; start < kAddresses; ++start) {
      MachineState m;
      m.MicroCounter = static_cast<uint8_t>(start);
      m.StackPointer = c.stackPointer;
      m.OVR = c.overflow;
      m.ExternalAddress = 2;
      for (int r = 0; r < 16; ++r) m.RegisterFile[r] = static_cast<uint8_t>(r * 7 % 16);
      ExpectSameRuns(p, m, allRows, 1, std::string(c.name) + ", start " + std::to_string(start));
    }
  }
}

// A long run in one batch, as `k1804 run` makes it, and the same cut in two
// at every point of a stretch.
TEST(TranslatedCycles, OneLongBatchEqualsTheSameCutAnywhere) {
  std::mt19937 random(7);
  for (int program = 0; program < 20; ++program) {
    const Microprogram p = RandomProgram(random, program % 4 == 3);
    const MachineState start = RandomState(random, 0);
    Machine whole;
    whole.machine = start;
    whole.store.ControlStore = p.cells;
    whole.store.LastUsedAddress = p.lastUsed;
    Machine plain = whole;
    const CycleRun t = RunTranslatedCycles(whole.machine, whole.marks, whole.store, 5000);
    const CycleRun r = RunCycles(plain.machine, plain.marks, plain.store, 5000);
    ASSERT_EQ(t.cycles, r.cycles) << program;
    ASSERT_EQ(std::memcmp(&whole.machine, &plain.machine, sizeof(MachineState)), 0)
        << program << ":" << Differences(plain.machine, whole.machine);
    for (uint64_t cut = 1; cut < 40; ++cut) {
      Machine split;
      split.machine = start;
      split.store = whole.store;
      split.store.EditRow = {};
      const CycleRun first = RunTranslatedCycles(split.machine, split.marks, split.store, cut);
      if (!first.pastEnd)
        RunTranslatedCycles(split.machine, split.marks, split.store, 5000 - first.cycles);
      ASSERT_EQ(std::memcmp(&whole.machine, &split.machine, sizeof(MachineState)), 0)
          << program << " cut at " << cut << ":" << Differences(whole.machine, split.machine);
      ASSERT_EQ(whole.marks.bits, split.marks.bits) << program << " cut at " << cut;
      ASSERT_EQ(whole.store.EditRow, split.store.EditRow) << program << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace k1804
