/*
 * Checks one cycle of a four-bit microprogrammed machine, from decoding a row of cells to choosing
 * the address of the next row. Many tests call the fetch, ALU, shifter, latch or address function
 * alone on a hand-set MachineState, while others run whole rows through BeginCycle and
 * FinishCycle. Rows hand control on through MicroCounter and flags through StatusLatch, which
 * BeginCycle fills from the row before. A conditional row therefore sees the result of an earlier
 * row, and many expected values depend on state left by the previous step.
 */
#include "machine/cycle.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "row_fields.h"

namespace k1804 {
namespace {

// Values of the CA field, so the numbers are fixed by the row encoding. Codes with nZ or nCY in
// the name act while the latched flag is 0; CJZ, CJF3, CJOVR and CJCY act while it is 1. Code 0 is
// a conditional jump, which is why an all-zero row is not a no-operation.
enum Jump : uint8_t {
  CJnZ = 0,
  J = 1,
  CONT = 2,
  JV = 3,
  CJSnZ = 4,
  JS = 5,
  RTN = 6,
  JST = 7,
  LOOPnZ = 8,
  PUSH = 9,
  POP = 10,
  LOOPnCY = 11,
  CJZ = 12,
  CJF3 = 13,
  CJOVR = 14,
  CJCY = 15
};

using Fields = RowFields;

// Turns the mark array into a set, so that comparing it with an expected set fails on a surplus
// mark as well as on a missing one.
std::set<PathMark> MarksOf(const PathMarks& marks) {
  std::set<PathMark> set;
  for (int i = 0; i < kPathMarkCount; ++i)
    if (marks[static_cast<PathMark>(i)]) set.insert(static_cast<PathMark>(i));
  return set;
}

// A fresh machine with an empty stack, as after a reset.
struct CycleTest : ::testing::Test {
  MachineState m;
  PathMarks marks;
  MicroprogramStore store;

  // Overwrites the whole row: fields not named in f take their RowFields defaults, and nothing of
  // the earlier row survives.
  void Put(int address, const Fields& f) { store.ControlStore[address] = EncodeRow(f); }
  // The order matters: BeginCycle still needs the flags and CA of the previous row for the latch
  // before it fetches, and FinishCycle then carries out the fetched row and moves MicroCounter.
  void Step() {
    BeginCycle(m, marks, store);
    FinishCycle(m, marks);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // Decodes f into the machine, as the fetch does.
  void Decode(const Fields& f) {
    // The fetch reads the row at MicroCounter, so the row is stored there. Fetching does not move
    // the counter, so a second Decode in the same test replaces the first row.
    Put(m.MicroCounter, f);
    FetchMicroinstruction(m, store);
  }
};

// --- fetch and decode ---

TEST_F(CycleTest, FetchCopiesTheRowAndDecodesEveryField) {
  m.MicroCounter = 6;
  // The fields get different values, so two fields swapped in the decoder cannot pass unnoticed.
  Decode({.BR = 11, .CA = 13, .M = 2, .ID = 5, .IS = 6, .C0 = 1, .IF = 3, .A = 9, .B = 14, .D = 7});
  EXPECT_EQ(store.EditRow, store.ControlStore[6]);
  EXPECT_EQ(m.BR, 11);
  EXPECT_EQ(m.CA, 13);
  EXPECT_EQ(m.M, 2);
  EXPECT_EQ(m.ID, 5);
  EXPECT_EQ(m.IS, 6);
  EXPECT_EQ(m.C0, 1);
  EXPECT_EQ(m.IF, 3);
  EXPECT_EQ(m.A, 9);
  EXPECT_EQ(m.B, 14);
  EXPECT_EQ(m.D, 7);
  EXPECT_EQ(m.MicroCounter, 6);
}

// The three ID cells lie between the two cells of M. With cells 8, 9 and 11 set, M is 2 * 1 + 0 =
// 2 and ID is 4 + 1 = 5; taking cells 8 and 9 as M would give 3.
TEST_F(CycleTest, M1IsCellEightAndM0CellTwelve) {
  store.ControlStore[0][8] = 1;
  store.ControlStore[0][9] = 1;
  store.ControlStore[0][11] = 1;
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.M, 2);
  EXPECT_EQ(m.ID, 5);
}

// One cell value, usually neither 0 nor 1, and the field it should reach. The member pointer lets
// a single test body check whichever field the case names.
struct OddCellCase {
  int cell;
  int8_t value;
  uint8_t MachineState::*field;
  uint8_t expected;
};

class OddCells : public CycleTest, public ::testing::WithParamInterface<OddCellCase> {};

// All other cells are 0, so the field is the cell's value times its weight, modulo 256. A value of
// 100 in cell 4 has weight 8: 800 - 3 * 256 = 32.
TEST_P(OddCells, CountWithTheirValueAndTheSumKeepsEightBits) {
  const OddCellCase& c = GetParam();
  store.ControlStore[0][c.cell] = c.value;
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.*c.field, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decode, OddCells,
    ::testing::Values(
        OddCellCase{3, 2, &MachineState::BR, 2},     // weight 1
        OddCellCase{0, 2, &MachineState::BR, 16},    // weight 8
        OddCellCase{0, -1, &MachineState::BR, 248},  // -8 in 8 bits
        OddCellCase{4, 100, &MachineState::CA, 32},  // 800 in 8 bits
        OddCellCase{13, 1, &MachineState::IS, 4}, OddCellCase{15, 9, &MachineState::IS, 9},
        OddCellCase{16, 2, &MachineState::C0, 2}, OddCellCase{16, -1, &MachineState::C0, 255},
        OddCellCase{8, 3, &MachineState::M, 6}, OddCellCase{12, -1, &MachineState::M, 255},
        OddCellCase{28, 3, &MachineState::D, 24}));

// Every field as the plain weighted sum of its cells would give it.
void ExpectFieldsOf(const MicroWord& w, const MachineState& m) {
  EXPECT_EQ(m.BR, DecodeField(w, FieldBR));
  EXPECT_EQ(m.CA, DecodeField(w, FieldCA));
  // M has no contiguous cells, so it is put together from two fields. The arithmetic is done in
  // int, and the cast brings it back to eight bits: 2 * 255 + 0 = 510 must compare as 254.
  EXPECT_EQ(m.M, static_cast<uint8_t>(2 * DecodeField(w, FieldM1) + DecodeField(w, FieldM0)));
  EXPECT_EQ(m.ID, DecodeField(w, FieldID));
  EXPECT_EQ(m.IS, DecodeField(w, FieldIS));
  EXPECT_EQ(m.C0, DecodeField(w, FieldC0));
  EXPECT_EQ(m.IF, DecodeField(w, FieldIF));
  EXPECT_EQ(m.A, DecodeField(w, FieldA));
  EXPECT_EQ(m.B, DecodeField(w, FieldB));
  EXPECT_EQ(m.D, DecodeField(w, FieldD));
}

// Compares the fetch with DecodeField over 400 generated rows. The seed is fixed, so a failure
// repeats on the next run.
TEST_F(CycleTest, DecodingAgreesWithTheWeightedSumsForAnyCells) {
  uint32_t seed = 2024;
  // A linear congruential step. The unsigned multiplication wraps modulo 2^32 by definition, and
  // the captured seed carries the sequence on between calls.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 400; ++round) {
    m.MicroCounter = static_cast<uint8_t>(round % 16);
    MicroWord& row = store.ControlStore[m.MicroCounter];
    // Every third round mixes in cells beyond 0 and 1; the other rounds hold plain binary rows, so
    // both kinds are met at each address.
    const bool odd = round % 3 == 0;
    // In an odd round a cell may take the generator's top byte, giving a value from -128 to 127.
    // Otherwise it takes bit 16, because bit 0 of this generator merely alternates between 0 and
    // 1.
    for (int8_t& cell : row)
      cell = static_cast<int8_t>(odd && next() % 4 == 0 ? next() >> 24 : (next() >> 16) & 1);
    FetchMicroinstruction(m, store);
    ExpectFieldsOf(row, m);
    EXPECT_EQ(store.EditRow, row);
  }
}

// Rows are changed directly in the store, with no notice to the fetch. A fetch that reused an
// earlier decoding must therefore compare the cells themselves; the address alone would not tell
// it that they had changed.
TEST_F(CycleTest, FetchNeverServesTheFieldsOfARowSinceChanged) {
  m.MicroCounter = 3;
  Put(3, {.BR = 5, .CA = JS, .IS = 2, .A = 7});
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.BR, 5);
  store.ControlStore[3][31] = 1;  // D 0 -> 1
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.D, 1);
  // Going from 1 to 2 is a change that a comparison of zero against nonzero cells would miss.
  store.ControlStore[3][31] = 2;
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.D, 2);
  store.ControlStore[3].fill(0);
  FetchMicroinstruction(m, store);
  ExpectFieldsOf(store.ControlStore[3], m);

  // Another memory with another row at the same address.
  MicroprogramStore other;
  other.ControlStore[3] = EncodeRow({.BR = 9, .CA = RTN, .ID = 6, .D = 4});
  FetchMicroinstruction(m, other);
  EXPECT_EQ(m.BR, 9);
  EXPECT_EQ(m.CA, RTN);
  EXPECT_EQ(m.ID, 6);
  // Back in the first store, row 3 is all zeros, so BR must fall from 9 to 0 although the address
  // has been 3 throughout.
  FetchMicroinstruction(m, store);
  EXPECT_EQ(m.BR, 0);
}

// --- operands ---

struct OperandCase {
  int IS;
  uint8_t R, S;
  std::set<PathMark> marks;
};

class Operands : public CycleTest, public ::testing::WithParamInterface<OperandCase> {};

// Registers A and B, Q and D hold 10, 11, 12 and 13, so the value of each operand tells which
// source it came from. Code 5, for example, must give R = 13 from D and S = 10 from A.
TEST_P(Operands, FollowTheSourceCode) {
  const OperandCase& c = GetParam();
  m.RegisterFile[2] = 10;  // A
  m.RegisterFile[3] = 11;  // B
  m.Q = 12;
  // ID 1 writes neither Q nor a register and takes Y from F, so beyond the operand marks only
  // MarkYFromF is expected.
  Decode({.ID = 1, .IS = c.IS, .IF = 3, .A = 2, .B = 3, .D = 13});
  ExecuteAluSlice(m, marks);
  // Both ports are read whatever the source code selects, even when an operand is zero or comes
  // from D or Q.
  EXPECT_EQ(m.APort, 10);
  EXPECT_EQ(m.BPort, 11);
  EXPECT_EQ(m.OperandR, c.R);
  EXPECT_EQ(m.OperandS, c.S);
  std::set<PathMark> expected = c.marks;
  expected.insert(MarkYFromF);
  EXPECT_EQ(MarksOf(marks), expected);
}

INSTANTIATE_TEST_SUITE_P(Source, Operands,
                         ::testing::Values(OperandCase{0, 10, 12, {MarkOperandA, MarkOperandQ}},
                                           OperandCase{1, 10, 11, {MarkOperandA, MarkOperandB}},
                                           OperandCase{2, 0, 12, {MarkOperandZero, MarkOperandQ}},
                                           OperandCase{3, 0, 11, {MarkOperandZero, MarkOperandB}},
                                           OperandCase{4, 0, 10, {MarkOperandZero, MarkOperandA}},
                                           OperandCase{5, 13, 10, {MarkOperandD, MarkOperandA}},
                                           OperandCase{6, 13, 12, {MarkOperandD, MarkOperandQ}},
                                           OperandCase{7, 13, 0, {MarkOperandD, MarkOperandZero}}));

// --- functions and flags ---

struct FlagCase {
  // Printed when an expectation fails, since the bare numbers of a case do not say which sum was
  // meant.
  const char* what;
  int IS, IF, C0;
  uint8_t RA, RB, D;
  uint8_t F, CY, Z, F3, OVR;
};

class Flags : public CycleTest, public ::testing::WithParamInterface<FlagCase> {};

// IS decides which inputs count: code 1 takes R from RA and S from RB, code 7 takes R from D and S
// as 0, code 3 takes R as 0 and S from RB, and code 5 takes R from D and S from RA.
TEST_P(Flags, FollowTheFunction) {
  const FlagCase& c = GetParam();
  m.RegisterFile[1] = c.RA;
  m.RegisterFile[2] = c.RB;
  Decode({.ID = 1, .IS = c.IS, .C0 = c.C0, .IF = c.IF, .A = 1, .B = 2, .D = c.D});
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.F, c.F) << c.what;
  EXPECT_EQ(m.Y, c.F) << c.what;
  EXPECT_EQ(m.CY, c.CY) << c.what;
  EXPECT_EQ(m.Z, c.Z) << c.what;
  EXPECT_EQ(m.F3, c.F3) << c.what;
  EXPECT_EQ(m.OVR, c.OVR) << c.what;
}

// Subtraction adds the complement and the carry: 2 - 5 is 2 + 10 + 1 = 13, with no carry out, so
// CY = 0 means a borrow. OVR reports signed overflow: 7 + 1 gives 8, which reads as -8. The logic
// functions, IF 3 to 7, expect CY and OVR to be 0 even where C0 is 1. C0 is added as a number, so
// 15 + 0 + 2 = 17 leaves F = 1 with a carry.
INSTANTIATE_TEST_SUITE_P(
    Alu, Flags,
    ::testing::Values(FlagCase{"15 + 0 + 1 wraps to 0", 1, 0, 1, 15, 0, 0, 0, 1, 1, 0, 0},
                      FlagCase{"7 + 1 overflows into the sign", 1, 0, 0, 7, 1, 0, 8, 0, 0, 1, 1},
                      FlagCase{"8 + 8 carries and overflows", 1, 0, 0, 8, 8, 0, 0, 1, 1, 0, 1},
                      FlagCase{"not 5 + 0 + 1", 7, 1, 1, 0, 0, 5, 11, 0, 0, 1, 0},
                      FlagCase{"not 0 + 1 carries out of bit 3 too", 3, 1, 0, 0, 1, 0, 0, 1, 1, 0,
                               0},
                      FlagCase{"3 - 0 without borrow", 7, 2, 1, 0, 0, 3, 3, 1, 0, 0, 0},
                      FlagCase{"2 - 5 borrows", 1, 2, 1, 2, 5, 0, 13, 0, 0, 1, 0},
                      FlagCase{"12 or 3", 1, 3, 1, 12, 3, 0, 15, 0, 0, 1, 0},
                      FlagCase{"12 and 3 is zero", 1, 4, 1, 12, 3, 0, 0, 0, 1, 0, 0},
                      FlagCase{"not 12 and 7", 1, 5, 0, 12, 7, 0, 3, 0, 0, 0, 0},
                      FlagCase{"6 xor 5", 1, 6, 0, 6, 5, 0, 3, 0, 0, 0, 0},
                      FlagCase{"not 5 xor 3", 5, 7, 0, 3, 0, 5, 9, 0, 0, 1, 0},
                      FlagCase{"a carry cell of 2 adds 2", 7, 0, 2, 0, 0, 15, 1, 1, 0, 0, 0}));

// Both subtractions (IF 2: R - S, IF 1: S - R, the ports as R and S) at the
// carry's boundary and where the signed result leaves -8..7: a carry out is
// "no borrow", OVR the sign's overflow alone.
INSTANTIATE_TEST_SUITE_P(
    Subtractions, Flags,
    ::testing::Values(FlagCase{"R - S: 0 - 0 carries", 1, 2, 1, 0, 0, 0, 0, 1, 1, 0, 0},
                      FlagCase{"R - S: 0 - 0 - 1 borrows", 1, 2, 0, 0, 0, 0, 15, 0, 0, 1, 0},
                      FlagCase{"R - S: 5 - 5 carries", 1, 2, 1, 5, 5, 0, 0, 1, 1, 0, 0},
                      FlagCase{"R - S: -8 - 1 overflows", 1, 2, 1, 8, 1, 0, 7, 1, 0, 0, 1},
                      FlagCase{"R - S: 7 - -1 overflows", 1, 2, 1, 7, 15, 0, 8, 0, 0, 1, 1},
                      FlagCase{"R - S: -1 - 7 is -8", 1, 2, 1, 15, 7, 0, 8, 1, 0, 1, 0},
                      FlagCase{"S - R: 0 - 0 carries", 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0},
                      FlagCase{"S - R: 0 - 0 - 1 borrows", 1, 1, 0, 0, 0, 0, 15, 0, 0, 1, 0},
                      FlagCase{"S - R: 5 - 5 carries", 1, 1, 1, 5, 5, 0, 0, 1, 1, 0, 0},
                      FlagCase{"S - R: -8 - 1 overflows", 1, 1, 1, 1, 8, 0, 7, 1, 0, 0, 1},
                      FlagCase{"S - R: 7 - -1 overflows", 1, 1, 1, 15, 7, 0, 8, 0, 0, 1, 1},
                      FlagCase{"S - R: -8 - 0 carries", 1, 1, 1, 0, 8, 0, 8, 1, 0, 1, 0},
                      FlagCase{"S - R: 3 - 4 borrows", 1, 1, 1, 4, 3, 0, 15, 0, 0, 1, 0}));

// --- destinations ---

struct DestinationCase {
  // Q, Y and R9 are the values expected after the step, and the PR and PQ members the bits
  // expected at the shifter's ends.
  int ID;
  uint8_t Q, Y, R9;
  uint8_t PR0, PQ0, PR3, PQ3;
  std::set<PathMark> marks;
};

class Destinations : public CycleTest, public ::testing::WithParamInterface<DestinationCase> {};

// A = 4 holds 6, B = 9 holds 5, Q holds 0110, F = D = 3 (0011).
TEST_P(Destinations, RouteFToQYAndRegisterB) {
  const DestinationCase& c = GetParam();
  m.RegisterFile[4] = 6;
  m.RegisterFile[9] = 5;
  m.Q = 6;
  // D + 0 with no carry makes F = 3 in each case, so differences between the cases come from ID
  // alone. M keeps its default here, and the table expects zeros shifted in.
  Decode({.ID = c.ID, .IS = 7, .IF = 0, .A = 4, .B = 9, .D = 3});
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.F, 3);
  EXPECT_EQ(m.Q, c.Q);
  EXPECT_EQ(m.Y, c.Y);
  EXPECT_EQ(m.RegisterFile[9], c.R9);
  // Register A is a source only; a write that went to the A address would change this 6.
  EXPECT_EQ(m.RegisterFile[4], 6);
  EXPECT_EQ(m.PR0, c.PR0);
  EXPECT_EQ(m.PQ0, c.PQ0);
  EXPECT_EQ(m.PR3, c.PR3);
  EXPECT_EQ(m.PQ3, c.PQ3);
  std::set<PathMark> expected = c.marks;
  // IS 7 gives these two operand marks whatever ID is, so the table lists only the marks that
  // depend on the destination.
  expected.insert({MarkOperandD, MarkOperandZero});
  EXPECT_EQ(MarksOf(marks), expected);
}

// The two marks that go with a write to register B; the longer table rows use them to stay short.
constexpr PathMark kWrite[] = {MarkRegWrite, MarkRegWriteAddress};

// Code 0 loads Q alone, 1 stores nothing, 2 and 3 write F to register B, and 2 also takes Y from
// port A. Codes 4 and 5 write F shifted right: 0011 becomes 0001 and the lost 1 appears at PR0.
// Codes 6 and 7 shift left: 0011 becomes 0110. Q moves along only for 4, from 0110 to 0011, and
// for 6, from 0110 to 1100.
INSTANTIATE_TEST_SUITE_P(
    Id, Destinations,
    ::testing::Values(
        DestinationCase{0, 3, 3, 5, 0, 0, 0, 0, {MarkQLoad, MarkYFromF}},
        DestinationCase{1, 6, 3, 5, 0, 0, 0, 0, {MarkYFromF}},
        DestinationCase{2, 6, 6, 3, 0, 0, 0, 0, {MarkYFromA, MarkRegWrite, MarkRegWriteAddress}},
        DestinationCase{3, 6, 3, 3, 0, 0, 0, 0, {MarkYFromF, MarkRegWrite, MarkRegWriteAddress}},
        DestinationCase{4,
                        3,
                        3,
                        1,
                        1,
                        0,
                        0,
                        0,
                        {MarkYFromF, MarkQShift, MarkQShiftRight, MarkRegShift, MarkRegShiftRight,
                         kWrite[0], kWrite[1]}},
        DestinationCase{5,
                        6,
                        3,
                        1,
                        1,
                        0,
                        0,
                        0,
                        {MarkYFromF, MarkRegShift, MarkRegShiftRight, kWrite[0], kWrite[1]}},
        DestinationCase{
            6, 12, 3, 6, 0, 0, 0, 0, {MarkYFromF, MarkQShift, MarkRegShift, kWrite[0], kWrite[1]}},
        DestinationCase{7, 6, 3, 6, 0, 0, 0, 0, {MarkYFromF, MarkRegShift, kWrite[0], kWrite[1]}}));

// Both ports must be read before the result is written: 3 + 3 = 6 goes into register 5 while APort
// and BPort still show 3. The second row then reads the 6 back through port A.
TEST_F(CycleTest, EqualPortsReadTheOldValueBeforeTheWrite) {
  m.RegisterFile[5] = 3;
  Decode({.ID = 3, .IS = 1, .IF = 0, .A = 5, .B = 5});
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.APort, 3);
  EXPECT_EQ(m.BPort, 3);
  EXPECT_EQ(m.RegisterFile[5], 6);
  Decode({.ID = 1, .IS = 4, .IF = 3, .A = 5});
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.Y, 6);
}

// --- codes outside their tables ---

TEST_F(CycleTest, RegisterAddressesAbove15KeepThePortsAndWriteNothing) {
  // The fields are set by hand without a fetch, and the ports get values beforehand, so a skipped
  // port read shows up as 7 and 9 left in place. The sum still uses them: 7 + 9 = 16 gives F = 0
  // with a carry.
  m.APort = 7;
  m.BPort = 9;
  m.RegisterFile.fill(1);
  m.A = 16;
  m.B = 200;
  m.IS = 1;
  m.IF = 0;
  m.ID = 3;
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.APort, 7);
  EXPECT_EQ(m.BPort, 9);
  EXPECT_EQ(m.F, 0);  // 7 + 9 = 16
  EXPECT_EQ(m.CY, 1);
  for (uint8_t r : m.RegisterFile) EXPECT_EQ(r, 1);
  EXPECT_FALSE(marks[MarkRegWrite]);
  EXPECT_FALSE(marks[MarkRegWriteAddress]);
}

// The ALU goes on with the operands left from before, 4 + 5 = 9. Only the operand selection is
// skipped, so the mark for Y still appears.
TEST_F(CycleTest, SourceCodeAbove7KeepsTheOperandsAndSetsNoOperandMark) {
  m.OperandR = 4;
  m.OperandS = 5;
  m.IS = 8;
  m.IF = 0;
  m.ID = 1;
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.OperandR, 4);
  EXPECT_EQ(m.OperandS, 5);
  EXPECT_EQ(m.F, 9);
  EXPECT_EQ(MarksOf(marks), std::set<PathMark>{MarkYFromF});
}

// F stays 8, but the flags are worked out afresh: Z and F3 follow the kept F, while CY and OVR
// drop to 0. The flags start out opposite to what is expected, so a stale one would be noticed.
TEST_F(CycleTest, FunctionCodeAbove7KeepsFAndTheFlagsFollowIt) {
  m.F = 8;
  m.CY = 1;
  m.OVR = 1;
  m.Z = 1;
  m.IS = 1;
  m.IF = 9;
  m.ID = 1;
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.F, 8);
  EXPECT_EQ(m.Y, 8);
  EXPECT_EQ(m.CY, 0);
  EXPECT_EQ(m.OVR, 0);
  EXPECT_EQ(m.Z, 0);
  EXPECT_EQ(m.F3, 1);
}

// Y still takes F = 5 + 0, as it does for the codes that do not choose port A; only the storing of
// the result is left out.
TEST_F(CycleTest, DestinationCodeAbove7ChangesNeitherQNorRegisters) {
  m.Q = 2;
  m.RegisterFile[0] = 3;
  m.IS = 7;
  m.D = 5;
  m.IF = 0;
  m.ID = 8;
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.Y, 5);
  EXPECT_EQ(m.Q, 2);
  EXPECT_EQ(m.RegisterFile[0], 3);
  EXPECT_EQ(MarksOf(marks), (std::set<PathMark>{MarkOperandD, MarkOperandZero, MarkYFromF}));
}

// --- the shifter ---

using ShiftOp = void (*)(MachineState&);

// W and Q are the values before the shift, and newW to PQ3 the state after it. Cases for the
// operations without Q also give Q a value, to show that it stays as it was.
struct ShiftCase {
  ShiftOp op;
  int M;
  uint8_t W, Q;
  uint8_t newW, newQ, PR0, PR3, PQ0, PQ3;
};

class Shifter : public ::testing::TestWithParam<ShiftCase> {};

// For the right shift with Q, M = 0 fills both with zeros, 1 rotates each on its own, 2 rotates
// them as one eight-bit value, and 3 repeats the top bit of W and passes its low bit to Q. With W
// = 1010 and Q = 0101, M = 3 gives W = 1101 and Q = 0010. An M above 3 leaves both values alone.
TEST_P(Shifter, FillsAndReportsAsTheLinkageSays) {
  const ShiftCase& c = GetParam();
  MachineState m;
  m.M = static_cast<uint8_t>(c.M);
  m.WriteBackValue = c.W;
  m.Q = c.Q;
  c.op(m);
  EXPECT_EQ(m.WriteBackValue, c.newW);
  EXPECT_EQ(m.Q, c.newQ);
  // In these cases an end reports a bit that is dropped, not one that is fed back in. Shifting
  // 1011 right with M = 0 puts the lost 1 in PR0, whereas rotating 0101 right with M = 1 gives
  // 1010 and leaves PR0 at 0.
  EXPECT_EQ(m.PR0, c.PR0);
  EXPECT_EQ(m.PR3, c.PR3);
  EXPECT_EQ(m.PQ0, c.PQ0);
  EXPECT_EQ(m.PQ3, c.PQ3);
}

// The documented edge cases first, then every M of every operation on
// W = 1010, Q = 0101 and on W = 0101, Q = 1010.
INSTANTIATE_TEST_SUITE_P(
    Shift, Shifter,
    ::testing::Values(ShiftCase{ShiftRightWithQ, 0, 0b1011, 0b0110, 0b0101, 0b0011, 1, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 2, 0b0001, 0b0000, 0b0000, 0b1000, 0, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 3, 0b1000, 0b0001, 0b1100, 0b0000, 0, 0, 1, 0},
                      ShiftCase{ShiftRight, 2, 0b0001, 0, 0b1000, 0, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 0, 0b1001, 0b1000, 0b0010, 0b0000, 0, 1, 0, 1},
                      ShiftCase{ShiftLeftWithQ, 3, 0b1000, 0b1000, 0b0001, 0b0000, 0, 1, 0, 0},
                      ShiftCase{ShiftLeft, 3, 0b0101, 0, 0b1011, 0, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 1, 0b1000, 0, 0b0001, 0, 0, 0, 0, 0},

                      ShiftCase{ShiftRightWithQ, 0, 10, 5, 5, 2, 0, 0, 1, 0},
                      ShiftCase{ShiftRightWithQ, 1, 10, 5, 5, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 2, 10, 5, 13, 2, 0, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 3, 10, 5, 13, 2, 0, 0, 1, 0},
                      ShiftCase{ShiftRightWithQ, 0, 5, 10, 2, 5, 1, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 1, 5, 10, 10, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 2, 5, 10, 2, 13, 0, 0, 0, 0},
                      ShiftCase{ShiftRightWithQ, 3, 5, 10, 2, 13, 0, 0, 0, 0},

                      ShiftCase{ShiftRight, 0, 10, 5, 5, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 1, 10, 5, 5, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 2, 10, 5, 5, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 3, 10, 5, 13, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 0, 5, 10, 2, 10, 1, 0, 0, 0},
                      ShiftCase{ShiftRight, 1, 5, 10, 10, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 2, 5, 10, 10, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 3, 5, 10, 2, 10, 1, 0, 0, 0},

                      ShiftCase{ShiftLeftWithQ, 0, 10, 5, 4, 10, 0, 1, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 1, 10, 5, 5, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 2, 10, 5, 4, 11, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 3, 10, 5, 4, 10, 0, 1, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 0, 5, 10, 10, 4, 0, 0, 0, 1},
                      ShiftCase{ShiftLeftWithQ, 1, 5, 10, 10, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 2, 5, 10, 11, 4, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 3, 5, 10, 11, 4, 0, 0, 0, 0},

                      ShiftCase{ShiftLeft, 0, 10, 5, 4, 5, 0, 1, 0, 0},
                      ShiftCase{ShiftLeft, 1, 10, 5, 5, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 2, 10, 5, 5, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 3, 10, 5, 4, 5, 0, 1, 0, 0},
                      ShiftCase{ShiftLeft, 0, 5, 10, 10, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 1, 5, 10, 10, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 2, 5, 10, 10, 10, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 3, 5, 10, 11, 10, 0, 0, 0, 0},

                      ShiftCase{ShiftRightWithQ, 4, 10, 5, 10, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftRight, 4, 10, 5, 10, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftLeftWithQ, 255, 10, 5, 10, 5, 0, 0, 0, 0},
                      ShiftCase{ShiftLeft, 6, 10, 5, 10, 5, 0, 0, 0, 0}));

// F is 1001, and M = 1 rotates it left to 0011, so register 2 receives 3 while Y still carries 9.
// Y must not be taken from WriteBackValue.
TEST_F(CycleTest, ShiftedResultIsWrittenButYKeepsTheUnshiftedF) {
  Decode({.M = 1, .ID = 7, .IS = 7, .IF = 0, .B = 2, .D = 9});
  ExecuteAluSlice(m, marks);
  EXPECT_EQ(m.Y, 9);
  EXPECT_EQ(m.WriteBackValue, 3);
  EXPECT_EQ(m.RegisterFile[2], 3);
}

// --- the latch rule ---

class Latch : public ::testing::TestWithParam<int> {};

// The new flags 1, 1, 0, 1 are the exact opposite of the old latch, so copying even one of them
// would show. Codes 16 and 255 are outside the table and leave the latch alone, as the conditional
// codes do.
TEST_P(Latch, TakesTheFlagsOnlyAfterAnUnconditionalCode) {
  const int ca = GetParam();
  MachineState m;
  m.CA = static_cast<uint8_t>(ca);
  m.Z = 1;
  m.F3 = 1;
  m.OVR = 0;
  m.CY = 1;
  m.StatusLatch = {0, 0, 1, 0};
  LatchStatus(m);
  // These are the codes whose next address does not depend on a flag.
  const std::set<int> unconditional = {J, CONT, JV, JS, RTN, JST, PUSH, POP};
  using Latched = std::array<uint8_t, 4>;
  if (unconditional.count(ca))
    EXPECT_EQ(m.StatusLatch, (Latched{1, 1, 0, 1}));
  else
    EXPECT_EQ(m.StatusLatch, (Latched{0, 0, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(EveryCode, Latch,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                           255));

// Row 0 leaves Z = 1, which is latched when row 1 begins. Row 1 then computes F = 1 and so Z = 0,
// yet it still jumps to 5 because the test reads the latch. Latching has to come before the fetch,
// which replaces the CONT in CA that allows it.
TEST_F(CycleTest, ConditionalCodeTestsTheFlagsOfTheUnconditionalRowBefore) {
  Put(0, {.CA = CONT, .ID = 1, .IS = 7, .IF = 0, .D = 0});  // Z = 1
  Put(1, {.BR = 5, .CA = CJZ, .ID = 1, .IS = 7, .IF = 0, .D = 1});
  Steps(2);
  EXPECT_EQ(m.StatusLatch[LatchZ], 1);
  EXPECT_EQ(m.MicroCounter, 5);
}

// The latch of a fresh machine holds 0, so the jump is not taken although this row itself ends
// with Z = 1.
TEST_F(CycleTest, RowsOwnFlagsDoNotReachItsOwnTest) {
  Put(0, {.BR = 3, .CA = CJZ, .ID = 1, .IS = 7, .IF = 0, .D = 0});
  Step();
  EXPECT_EQ(m.Z, 1);
  EXPECT_EQ(m.MicroCounter, 1);
}

// Row 0 leaves Z = 1, but its CA is conditional, so the start of row 1 keeps the latch at 0 and
// row 1 also falls through, to address 2.
TEST_F(CycleTest, FlagsOfAConditionalRowNeverReachTheLatch) {
  Put(0, {.BR = 3, .CA = CJZ, .ID = 1, .IS = 7, .IF = 0, .D = 0});  // Z = 1, not taken
  Put(1, {.BR = 5, .CA = CJZ, .ID = 1, .IS = 7, .IF = 0, .D = 1});
  Steps(2);
  EXPECT_EQ(m.StatusLatch[LatchZ], 0);
  EXPECT_EQ(m.MicroCounter, 2);
}

TEST_F(CycleTest, OneRowLoopKeepsTestingTheLatchTakenBeforeIt) {
  // R1 := R1 - 1 (R1 + 15 + 0) at address 2 with CJ~Z to itself.
  Put(0, {.CA = CONT, .ID = 3, .IS = 7, .IF = 0, .B = 1, .D = 3});  // R1 = 3, Z = 0
  Put(1, {.CA = CONT, .ID = 1, .IS = 7, .IF = 0, .D = 1});          // Z = 0
  // The latch is last filled on the first entry here, with Z = 0 from row 1. Later passes follow a
  // conditional row and keep it. Of the six steps four run this row, taking R1 through 2, 1, 0 and
  // 15.
  Put(2, {.BR = 2, .CA = CJnZ, .ID = 3, .IS = 3, .IF = 1, .B = 1});
  Steps(6);
  EXPECT_EQ(m.MicroCounter, 2);
  EXPECT_EQ(m.RegisterFile[1], 15);  // counted through zero without leaving
}

TEST_F(CycleTest, BeginCycleClearsLatchesAndFetches) {
  // Everything a finished cycle may leave behind is set first, so the test can tell cleared state
  // from state that was empty already. CONT in CA stands for an unconditional row before, so Z
  // must reach the latch.
  marks[MarkRegWrite] = true;
  m.Y = 6;
  m.PR0 = m.PQ0 = m.PR3 = m.PQ3 = 1;
  m.CA = CONT;
  m.Z = 1;
  m.MicroCounter = 4;
  Put(4, {.BR = 9, .CA = J});
  BeginCycle(m, marks, store);
  EXPECT_TRUE(MarksOf(marks).empty());
  EXPECT_EQ(m.YLatch, 6);
  EXPECT_EQ(m.PR0 + m.PQ0 + m.PR3 + m.PQ3, 0);
  EXPECT_EQ(m.StatusLatch[LatchZ], 1);
  EXPECT_EQ(m.BR, 9);
  EXPECT_EQ(store.EditRow, store.ControlStore[4]);
}

// --- the next address ---

struct NextCase {
  int CA;
  std::array<uint8_t, 4> latch;  // Z, F3, OVR, CY
  uint8_t next;
  // The pointer starts at 2, so 1 means a push, 3 a pop and 2 an untouched stack.
  uint8_t stackPointer;
  std::set<PathMark> marks;
};

class NextAddress : public ::testing::TestWithParam<NextCase> {};

// At address 5, BR = 9, start address 1010, one return address (12) held.
TEST_P(NextAddress, FollowsTheJumpCode) {
  // The possible sources hold different numbers: 6 is the counter plus one, 9 is BR, 10 the
  // external address and 12 the stack top. A result of 5 means that the code chose nothing.
  const NextCase& c = GetParam();
  MachineState m;
  PathMarks marks;
  m.MicroCounter = 5;
  m.BR = 9;
  m.CA = static_cast<uint8_t>(c.CA);
  m.ExternalAddress = 10;
  // The stack grows downwards and the pointer names the next free slot, so with the pointer at 2
  // the newest entry lies in slot 3.
  m.AddressStack[3] = 12;
  m.StackPointer = 2;
  m.StatusLatch = c.latch;
  // The flags of this cycle say the opposite; only the latch counts.
  m.Z = !c.latch[LatchZ];
  m.F3 = !c.latch[LatchF3];
  m.OVR = !c.latch[LatchOVR];
  m.CY = !c.latch[LatchCY];
  SelectNextAddress(m, marks);
  EXPECT_EQ(m.MicroCounter, c.next);
  EXPECT_EQ(m.StackPointer, c.stackPointer);
  // Reading, popping or pushing must leave the existing entry as it is; a pop only moves the
  // pointer.
  EXPECT_EQ(m.AddressStack[3], 12);
  if (c.stackPointer == 1) {
    EXPECT_EQ(m.AddressStack[2], 6);  // the address after the call
  }
  EXPECT_EQ(MarksOf(marks), c.marks);
}

// The order is Z, F3, OVR, CY. The kNot sets have all flags but one set, so together with the
// single-flag sets they expose a code that tests the wrong flag.
constexpr std::array<uint8_t, 4> kClear{0, 0, 0, 0}, kAll{1, 1, 1, 1};
constexpr std::array<uint8_t, 4> kZ{1, 0, 0, 0}, kF3{0, 1, 0, 0}, kOVR{0, 0, 1, 0}, kCY{0, 0, 0, 1};
constexpr std::array<uint8_t, 4> kNotZ{0, 1, 1, 1}, kNotF3{1, 0, 1, 1}, kNotOVR{1, 1, 0, 1},
    kNotCY{1, 1, 1, 0};

// RTN takes the top address and pops it, while JST takes it and leaves it there. The loop codes go
// back without popping while their flag is 0, and pop and go on once it is 1. PUSH moves on to 6
// but sets only the push mark, with no mark for the next address. Codes above 15 leave the counter
// at 5.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, NextAddress,
    ::testing::Values(NextCase{CJnZ, kClear, 9, 2, {MarkNextFromBR}},
                      NextCase{CJnZ, kZ, 6, 2, {MarkNextFromCounter}},
                      NextCase{J, kAll, 9, 2, {MarkNextFromBR}},
                      NextCase{CONT, kAll, 6, 2, {MarkNextFromCounter}},
                      NextCase{JV, kClear, 10, 2, {MarkNextFromExternal}},
                      NextCase{CJSnZ, kNotZ, 9, 1, {MarkStackPush, MarkNextFromBR}},
                      NextCase{CJSnZ, kZ, 6, 2, {MarkNextFromCounter}},
                      NextCase{JS, kAll, 9, 1, {MarkStackPush, MarkNextFromBR}},
                      NextCase{RTN, kClear, 12, 3, {MarkNextFromStack}},
                      NextCase{JST, kClear, 12, 2, {MarkNextFromStack}},
                      NextCase{LOOPnZ, kCY, 12, 2, {MarkNextFromStack}},
                      NextCase{LOOPnZ, kZ, 6, 3, {MarkNextFromCounter}},
                      NextCase{PUSH, kClear, 6, 1, {MarkStackPush}},
                      NextCase{POP, kClear, 6, 3, {MarkNextFromCounter}},
                      NextCase{LOOPnCY, kZ, 12, 2, {MarkNextFromStack}},
                      NextCase{LOOPnCY, kCY, 6, 3, {MarkNextFromCounter}},
                      NextCase{CJZ, kZ, 9, 2, {MarkNextFromBR}},
                      NextCase{CJZ, kNotZ, 6, 2, {MarkNextFromCounter}},
                      NextCase{CJF3, kF3, 9, 2, {MarkNextFromBR}},
                      NextCase{CJF3, kNotF3, 6, 2, {MarkNextFromCounter}},
                      NextCase{CJOVR, kOVR, 9, 2, {MarkNextFromBR}},
                      NextCase{CJOVR, kNotOVR, 6, 2, {MarkNextFromCounter}},
                      NextCase{CJCY, kCY, 9, 2, {MarkNextFromBR}},
                      NextCase{CJCY, kNotCY, 6, 2, {MarkNextFromCounter}},
                      NextCase{16, kClear, 5, 2, {}}, NextCase{255, kAll, 5, 2, {}}));

// --- wrap, calls and loops ---

TEST_F(CycleTest, AddressAfter15IsZero) {
  m.MicroCounter = 15;
  Put(15, {.CA = CONT});
  Step();
  EXPECT_EQ(m.MicroCounter, 0);
}

TEST_F(CycleTest, BranchBeyond15WrapsToZero) {
  m.MicroCounter = 3;
  // Cell 0 has weight 8, so a 2 there makes BR 16, a value that plain 0 and 1 cells cannot reach.
  // BR keeps the 16; the wrap happens only in MicroCounter.
  store.ControlStore[3][0] = 2;  // BR = 16
  store.ControlStore[3][7] = 1;  // CA = J
  Step();
  EXPECT_EQ(m.BR, 16);
  EXPECT_EQ(m.MicroCounter, 0);
}

// The return address is stored as 15 + 1 = 16 without wrapping and is cut to four bits when it
// reaches MicroCounter. Stack entries can therefore lie above 15.
TEST_F(CycleTest, CallAt15PushesSixteenAndReturnsToZero) {
  m.MicroCounter = 15;
  Put(15, {.BR = 8, .CA = JS});
  Put(8, {.CA = RTN});
  Step();
  EXPECT_EQ(m.MicroCounter, 8);
  EXPECT_EQ(m.AddressStack[3], 16);
  Step();
  EXPECT_EQ(m.MicroCounter, 0);
  EXPECT_EQ(m.StackPointer, 3);
}

// PUSH at 3 stores 4, the start of the loop body. Row 5 adds 3 + 0, which gives no carry, so row 6
// returns to 4 and keeps the entry for the next pass.
TEST_F(CycleTest, PushThenLoopOnClearCarryGoesBackAndKeepsTheEntry) {
  m.MicroCounter = 3;
  Put(3, {.CA = PUSH});
  Put(4, {.CA = CONT});
  Put(5, {.CA = CONT, .ID = 1, .IS = 7, .IF = 0, .D = 3});  // CY = 0
  Put(6, {.CA = LOOPnCY});
  Steps(4);
  EXPECT_EQ(m.MicroCounter, 4);
  EXPECT_EQ(m.StackPointer, 2);
  EXPECT_EQ(m.AddressStack[3], 4);
}

// Row 5 computes 3 + 15 + 1 = 19, which carries, so the loop at 6 ends: its entry is dropped and
// control goes on to 7.
TEST_F(CycleTest, PushThenLoopOnSetCarryPopsAndGoesOn) {
  m.MicroCounter = 3;
  Put(3, {.CA = PUSH});
  Put(4, {.CA = CONT});
  Put(5, {.CA = CONT, .ID = 1, .IS = 7, .C0 = 1, .IF = 2, .D = 3});  // 3 - 0: CY = 1
  Put(6, {.CA = LOOPnCY});
  Steps(4);
  EXPECT_EQ(m.StatusLatch[LatchCY], 1);
  EXPECT_EQ(m.MicroCounter, 7);
  EXPECT_EQ(m.StackPointer, 3);
}

// The pushes fill slots 3 down to 0 with 1, 2, 3 and 4, and the pointer then goes from 0 to 255,
// an unsigned -1. JST must still find slot 0 from there, and it jumps to 4, its own address.
TEST_F(CycleTest, FourPushesThenJstGoesToTheLastPushed) {
  for (int a = 0; a < 4; ++a) Put(a, {.CA = PUSH});
  Put(4, {.CA = JST});
  Steps(5);
  EXPECT_EQ(m.MicroCounter, 4);
  EXPECT_EQ(m.StackPointer, 255);
  EXPECT_EQ(m.AddressStack, (std::array<uint8_t, 5>{4, 3, 2, 1, 0}));
}

TEST_F(CycleTest, JvGoesToTheStartAddressWhateverBr) {
  m.ExternalAddress = 10;
  Put(0, {.BR = 3, .CA = JV});
  Step();
  EXPECT_EQ(m.MicroCounter, 10);
}

// Zero cells mean Q := A + Q and a jump to 0 while the latched Z is 0. Register 0 and Q hold 3 and
// 4, so Q becomes 7.
TEST_F(CycleTest, AllZeroRowIsCjNotZeroToAddressZero) {
  m.MicroCounter = 2;
  m.RegisterFile[0] = 3;
  m.Q = 4;
  m.CA = CJZ;  // the row before was conditional: the latch stays as set here
  m.StatusLatch[LatchZ] = 0;
  Step();
  EXPECT_EQ(m.Q, 7);
  EXPECT_EQ(m.MicroCounter, 0);

  m.MicroCounter = 2;
  // The row just executed was conditional too, so BeginCycle keeps this hand-set 1. The jump is
  // refused, and the counter goes from 2 to 3.
  m.StatusLatch[LatchZ] = 1;
  Step();
  EXPECT_EQ(m.MicroCounter, 3);
}

// --- beyond the stack's limits ---

TEST_F(CycleTest, FifthPushIsIgnored) {
  // The fifth push finds the pointer at 255 and stores nothing, but the counter still moves on to
  // 5 and the push mark is still set.
  for (int a = 0; a < 5; ++a) Put(a, {.CA = PUSH});
  Steps(5);
  EXPECT_EQ(m.MicroCounter, 5);
  EXPECT_EQ(m.StackPointer, 255);
  EXPECT_EQ(m.AddressStack, (std::array<uint8_t, 5>{4, 3, 2, 1, 0}));
  EXPECT_TRUE(marks[MarkStackPush]);
}

TEST_F(CycleTest, PopOfAnEmptyStackReadsSlotFourThenGivesZero) {
  // Slot 4 lies above the four that pushes normally fill, and one pop too many reaches it. With
  // the pointer at 4 there is nothing further to read, so RTN and JST yield 0 and the pointer
  // stays put.
  m.AddressStack[4] = 7;
  Put(0, {.CA = RTN});
  Put(7, {.CA = RTN});
  Step();
  EXPECT_EQ(m.MicroCounter, 7);
  EXPECT_EQ(m.StackPointer, 4);
  Step();
  EXPECT_EQ(m.MicroCounter, 0);
  EXPECT_EQ(m.StackPointer, 4);
  Put(0, {.CA = JST});
  Step();
  EXPECT_EQ(m.MicroCounter, 0);
  EXPECT_EQ(m.StackPointer, 4);
  Put(0, {.CA = POP});
  Step();
  EXPECT_EQ(m.StackPointer, 4);
  EXPECT_EQ(m.AddressStack[4], 7);
}

TEST_F(CycleTest, PushAfterAnExtraPopWritesSlotFour) {
  Put(0, {.CA = RTN});  // to slot 4 (0): address 0 again
  Put(1, {.CA = JST});
  Step();
  // The extra pop left the pointer at 4, so this push stores its return address 1 in slot 4 and
  // brings the pointer back to 3. The JST at address 1 then reads slot 4 and jumps to itself.
  Put(0, {.CA = PUSH});
  Step();
  EXPECT_EQ(m.StackPointer, 3);
  EXPECT_EQ(m.AddressStack[4], 1);
  Step();
  EXPECT_EQ(m.MicroCounter, 1);
}

}  // namespace
}  // namespace k1804
