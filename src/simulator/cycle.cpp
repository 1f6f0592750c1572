/*
 * Carries out one machine cycle in two halves. The first clears the marks, latches the flags left
 * by the previous cycle and fetches the row at MicroCounter into the machine's fields. The second
 * computes F from two operands, sets the flags, shifts and stores the result, and then chooses the
 * next address from CA, the latch and the stack. Both halves work on the same MachineState and
 * must alternate, because each uses values the other left there. Path marks record the routes
 * taken in the cycle.
 */
#include "simulator/cycle.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace k1804 {
namespace {

// --- decoding ---

// The fields of the row last decoded at each address, with the cells they
// came from. ControlStore may be written by anyone at any time, so an entry
// serves only a row whose 32 cells equal those it was decoded from. A zeroed
// entry is the right decoding of an all-zero row.
struct DecodedRow {
  uint64_t cells[4];                   // cell i in byte i mod 8 of word i div 8
  uint8_t A, B, D, IS, IF, ID, C0, M;  // in the order of MachineState
  uint8_t BR, CA;
};

// Each thread has its own entries, so no lock is needed. The index is the address alone: rows of
// different stores may take turns in one entry, and the comparison in FetchMicroinstruction tells
// them apart.
thread_local std::array<DecodedRow, kAddresses> decodedRows{};

// Whether A to M follow one another in MachineState as in DecodedRow, so that
// the fetch can copy them in one move.
constexpr bool kFieldsAdjacent =
    offsetof(MachineState, B) == offsetof(MachineState, A) + 1 &&
    offsetof(MachineState, D) == offsetof(MachineState, A) + 2 &&
    offsetof(MachineState, IS) == offsetof(MachineState, A) + 3 &&
    offsetof(MachineState, IF) == offsetof(MachineState, A) + 4 &&
    offsetof(MachineState, ID) == offsetof(MachineState, A) + 5 &&
    offsetof(MachineState, C0) == offsetof(MachineState, A) + 6 &&
    offsetof(MachineState, M) == offsetof(MachineState, A) + 7;

// Eight cells from cell first on, the first in the lowest byte.
inline uint64_t EightCells(const MicroWord& w, int first) {
  uint64_t cells;
  // A copy rather than a pointer cast, because the cells need not be aligned for a 64-bit read.
  std::memcpy(&cells, w.data() + first, sizeof cells);
  return cells;
}

// Eight cells of 0 or 1 as eight bits, the first cell highest.
inline uint32_t PackEight(uint64_t cells) {
  // The factor has bits at 0, 9, 18 and so on to 63, which brings cell i to bit 63 - i. No two
  // partial products share a bit, so no carry disturbs the top byte. Cells 1,0,0,0,0,0,0,1 give
  // 0x81.
  return static_cast<uint32_t>((cells * 0x8040201008040201ull) >> 56);
}

// A field's value: its cells as signed bytes times the weights 2^(width-1) .. 1,
// summed in 8 bits.
template <int First, int Width>
uint8_t Field(const MicroWord& w) {
  // Negative cells wrap: -1, 0, 0, 0 in a field of four sum to -8, which is returned as 248.
  // Fields can thus exceed their width, and the code that uses them must allow for it.
  unsigned sum = 0;
  for (int i = 0; i < Width; ++i)
    sum += static_cast<unsigned>(static_cast<int>(w[First + i]) * (1 << (Width - 1 - i)));
  return static_cast<uint8_t>(sum);
}

void DecodeCells(DecodedRow& e, const MicroWord& w) {
  e.BR = Field<0, 4>(w);
  e.CA = Field<4, 4>(w);
  // The two bits of M are not neighbours in the word: cell 8 weighs 2 and cell 12 weighs 1.
  e.M = static_cast<uint8_t>(2 * w[8] + w[12]);
  e.ID = Field<9, 3>(w);
  e.IS = Field<13, 3>(w);
  e.C0 = Field<16, 1>(w);
  e.IF = Field<17, 3>(w);
  e.A = Field<20, 4>(w);
  e.B = Field<24, 4>(w);
  e.D = Field<28, 4>(w);
}

// The same for a row of zeros and ones only, as 32 bits with cell 0 highest.
void DecodeBits(DecodedRow& e, uint32_t bits) {
  auto field = [bits](int first, int width) {
    // For cells 13 to 15 the shift is 32 - 13 - 3 = 16 and the mask is 7.
    return static_cast<uint8_t>((bits >> (32 - first - width)) & ((1u << width) - 1));
  };
  e.BR = field(0, 4);
  e.CA = field(4, 4);
  e.M = static_cast<uint8_t>(2 * field(8, 1) + field(12, 1));
  e.ID = field(9, 3);
  e.IS = field(13, 3);
  e.C0 = field(16, 1);
  e.IF = field(17, 3);
  e.A = field(20, 4);
  e.B = field(24, 4);
  e.D = field(28, 4);
}

[[gnu::noinline]] void Decode(DecodedRow& e, const MicroWord& row) {
  // The cells are stored with the entry as its key for the next comparison.
  for (int i = 0; i < 4; ++i) e.cells[i] = EightCells(row, 8 * i);
  // The mask covers all bits of a byte but the lowest, so one cell of 2 or -1 is enough to send
  // the row to DecodeCells.
  const bool zerosAndOnes = ((e.cells[0] | e.cells[1] | e.cells[2] | e.cells[3]) &
                             0xFEFEFEFEFEFEFEFEull) == 0;
  // On a big-endian machine the first cell would be in the highest byte and PackEight would
  // reverse the order, so such machines take the slower way.
  if (zerosAndOnes && std::endian::native == std::endian::little)
    DecodeBits(e, (PackEight(e.cells[0]) << 24) | (PackEight(e.cells[1]) << 16) |
                      (PackEight(e.cells[2]) << 8) | PackEight(e.cells[3]));
  else
    DecodeCells(e, row);  // cells other than 0 and 1 come only from files
}

inline uint8_t Bit(unsigned value, int n) { return static_cast<uint8_t>((value >> n) & 1u); }

// An address above 15, which only cells other than 0 and 1 can produce, leaves its port with the
// old value.
void ReadPorts(MachineState& m) {
  // Both ports are read before anything is written.
  if (m.A < 16) m.APort = m.RegisterFile[m.A];
  if (m.B < 16) m.BPort = m.RegisterFile[m.B];
}

// Sets both operands and marks their sources. A code above 7 leaves the operands of the previous
// cycle in place and marks nothing.
void SelectOperands(MachineState& m, PathMarks& marks) {
  auto choose = [&](uint8_t r, PathMark rMark, uint8_t s, PathMark sMark) {
    m.OperandR = r;
    m.OperandS = s;
    marks[rMark] = true;
    marks[sMark] = true;
  };
  switch (m.IS) {
    case 0: choose(m.APort, MarkOperandA, m.Q, MarkOperandQ); break;
    case 1: choose(m.APort, MarkOperandA, m.BPort, MarkOperandB); break;
    case 2: choose(0, MarkOperandZero, m.Q, MarkOperandQ); break;
    case 3: choose(0, MarkOperandZero, m.BPort, MarkOperandB); break;
    case 4: choose(0, MarkOperandZero, m.APort, MarkOperandA); break;
    case 5: choose(m.D, MarkOperandD, m.APort, MarkOperandA); break;
    case 6: choose(m.D, MarkOperandD, m.Q, MarkOperandQ); break;
    case 7: choose(m.D, MarkOperandD, 0, MarkOperandZero); break;
    default: break;
  }
}

// F as the function forms it, in 8 bits; false for a code outside the table.
bool ComputeFunction(const MachineState& m, unsigned& f) {
  const unsigned r = m.OperandR, s = m.OperandS, c0 = m.C0;
  // The four-bit complement turns addition into subtraction when c0 is 1: with r = 3 and s = 5,
  // code 1 gives 12 + 5 + 1 = 18, that is F = 2 with a carry.
  const unsigned notR = 15u - r, notS = 15u - s;
  switch (m.IF) {
    case 0: f = r + s + c0; break;
    case 1: f = notR + s + c0; break;
    case 2: f = r + notS + c0; break;
    case 3: f = r | s; break;
    case 4: f = r & s; break;
    case 5: f = notR & s; break;
    case 6: f = r ^ s; break;
    case 7: f = notR ^ s; break;
    default: return false;
  }
  f &= 0xFFu;
  return true;
}

// Repeats the sum on the low three bits: 7 + 1 = 8 gives a carry of 1 into bit 3. The logical
// functions have none.
unsigned CarryIntoBit3(const MachineState& m) {
  const unsigned r = m.OperandR & 7u, s = m.OperandS & 7u, c0 = m.C0;
  switch (m.IF) {
    case 0: return (r + s + c0) / 8;
    case 1: return ((7 - r) + s + c0) / 8;
    case 2: return (r + (7 - s) + c0) / 8;
    default: return 0;
  }
}

void ComputeFlags(MachineState& m) {
  // The carry must be taken before F is cut to four bits, and Z and F3 after it. A sum of 16 gives
  // CY 1, F 0 and Z 1.
  m.CY = m.F > 15 ? 1 : 0;
  m.F &= 15;
  m.Z = m.F == 0 ? 1 : 0;
  m.F3 = Bit(m.F, 3);
  // Overflow means that the carries into and out of bit 3 differ: 7 + 1 has one in and none out,
  // so OVR is 1.
  m.OVR = static_cast<uint8_t>(m.CY ^ CarryIntoBit3(m));
}

void SetMarks(PathMarks& marks, std::initializer_list<PathMark> list) {
  for (PathMark mark : list) marks[mark] = true;
}

// Expects WriteBackValue and Y to hold F already. Codes 4 to 7 shift WriteBackValue before the
// register write at the end, while Y keeps the unshifted F; code 2 alone puts the A port on Y.
void RouteDestination(MachineState& m, PathMarks& marks) {
  switch (m.ID) {
    case 0:
      m.Q = m.F;
      marks[MarkQLoad] = true;
      break;
    case 1:
    case 3:
      break;
    case 2:
      m.Y = m.APort;
      marks[MarkYFromA] = true;
      break;
    case 4:
      ShiftRightWithQ(m);
      SetMarks(marks, {MarkQShift, MarkQShiftRight, MarkRegShift, MarkRegShiftRight});
      break;
    case 5:
      ShiftRight(m);
      SetMarks(marks, {MarkRegShift, MarkRegShiftRight});
      break;
    case 6:
      ShiftLeftWithQ(m);
      SetMarks(marks, {MarkQShift, MarkRegShift});
      break;
    case 7:
      ShiftLeft(m);
      marks[MarkRegShift] = true;
      break;
    default:
      break;
  }
  // Relies on the marks having been cleared at the start of the cycle, or an old A mark would hide
  // this one.
  if (!marks[MarkYFromA]) marks[MarkYFromF] = true;
  // Codes 0 and 1 write no register; codes 2 and 3 write F unshifted.
  if (m.ID > 1 && m.ID < 8 && m.B < 16) {
    marks[MarkRegWrite] = true;
    marks[MarkRegWriteAddress] = true;
    m.RegisterFile[m.B] = m.WriteBackValue;
  }
}

// The stack grows downwards; StackPointer names the slot the next push writes.
void Push(MachineState& m, uint8_t value) {
  if (m.StackPointer == 255) return;  // four return addresses held: the push is lost
  m.AddressStack[m.StackPointer] = value;
  // After the push into slot 0 the pointer wraps to 255, which the test above takes as full.
  --m.StackPointer;
}

uint8_t Top(const MachineState& m) {
  if (m.StackPointer == 4) return 0;  // one pop more than pushes already done
  // The cast brings 255 + 1 back to 0, the slot of the latest push on a full stack.
  return m.AddressStack[static_cast<uint8_t>(m.StackPointer + 1)];
}

uint8_t Pop(MachineState& m) {
  if (m.StackPointer == 4) return 0;
  // Moves before reading, the reverse of Push, and wraps from 255 to 0 on a full stack.
  ++m.StackPointer;
  return m.AddressStack[m.StackPointer];
}

void Count(MachineState& m, PathMarks& marks) {
  // From 15 this gives 16, which SelectNextAddress finally turns into 0.
  ++m.MicroCounter;
  marks[MarkNextFromCounter] = true;
}

void Branch(MachineState& m, PathMarks& marks) {
  m.MicroCounter = m.BR;
  marks[MarkNextFromBR] = true;
}

void FromTop(MachineState& m, PathMarks& marks) {
  m.MicroCounter = Top(m);
  marks[MarkNextFromStack] = true;
}

void PushNext(MachineState& m, PathMarks& marks) {
  // The address pushed is the one after the current row. From row 15 it is 16, and it becomes 0
  // when a later cycle takes it from the stack.
  ++m.MicroCounter;
  Push(m, m.MicroCounter);
  marks[MarkStackPush] = true;
}

void BranchIf(bool taken, MachineState& m, PathMarks& marks) {
  if (taken)
    Branch(m, marks);
  else
    Count(m, marks);
}

}  // namespace

// Copies the row at MicroCounter to EditRow and its fields to the machine, and decodes only when
// the cells differ from those the entry was made from. MicroCounter itself is left as it is.
void FetchMicroinstruction(MachineState& m, MicroprogramStore& store) {
  const unsigned address = m.MicroCounter & 15u;
  const MicroWord& row = store.ControlStore[address];
  const uint64_t cells[4] = {EightCells(row, 0), EightCells(row, 8), EightCells(row, 16),
                             EightCells(row, 24)};
  std::memcpy(store.EditRow.data(), cells, sizeof cells);
  DecodedRow& entry = decodedRows[address];
  if (((entry.cells[0] ^ cells[0]) | (entry.cells[1] ^ cells[1]) | (entry.cells[2] ^ cells[2]) |
       (entry.cells[3] ^ cells[3])) != 0)
    Decode(entry, row);
  if constexpr (kFieldsAdjacent) {
    // Moves A to M as one block of eight bytes, so a field added between them in either struct
    // would break the copy; kFieldsAdjacent checks the order in MachineState only.
    std::memcpy(reinterpret_cast<unsigned char*>(&m) + offsetof(MachineState, A),
                reinterpret_cast<const unsigned char*>(&entry) + offsetof(DecodedRow, A), 8);
  } else {
    m.A = entry.A;
    m.B = entry.B;
    m.D = entry.D;
    m.IS = entry.IS;
    m.IF = entry.IF;
    m.ID = entry.ID;
    m.C0 = entry.C0;
    m.M = entry.M;
  }
  m.BR = entry.BR;
  m.CA = entry.CA;
}

void ExecuteAluSlice(MachineState& m, PathMarks& marks) {
  ReadPorts(m);
  SelectOperands(m, marks);
  unsigned f = 0;
  // For a code outside the table F keeps its earlier value, and the flags are then formed from
  // that.
  if (ComputeFunction(m, f)) m.F = static_cast<uint8_t>(f);
  ComputeFlags(m);
  // Both start as F, and RouteDestination changes them where the destination code asks for it.
  m.WriteBackValue = m.F;
  m.Y = m.F;
  RouteDestination(m, marks);
}

// Shifts WriteBackValue and Q right by one, with M choosing the bits that enter at the top. Mode 2
// turns the pair as one ring of eight bits: 0101 and 0011 become 1010 and 1001. Mode 3 repeats the
// sign and passes the lowest bit on to Q. An M above 3 changes nothing.
void ShiftRightWithQ(MachineState& m) {
  const unsigned w = m.WriteBackValue, q = m.Q;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3), q0 = q & 1u;
  unsigned wIn, qIn;
  uint8_t pr0 = 0, pq0 = 0;
  switch (m.M) {
    case 0: wIn = 0; qIn = 0; pr0 = static_cast<uint8_t>(w0); pq0 = static_cast<uint8_t>(q0); break;
    case 1: wIn = w0; qIn = q0; break;
    case 2: wIn = q0; qIn = w0; break;
    case 3: wIn = w3; qIn = w0; pq0 = static_cast<uint8_t>(q0); break;
    default: return;
  }
  m.WriteBackValue = static_cast<uint8_t>((w >> 1) | (wIn << 3));
  m.Q = static_cast<uint8_t>((q >> 1) | (qIn << 3));
  m.PR0 = pr0;
  m.PQ0 = pq0;
}

// Leaves Q alone. Mode 3 keeps the sign: 1001 becomes 1100, with the lost 1 on PR0. Modes 1 and 2
// both rotate and leave PR0 at 0.
void ShiftRight(MachineState& m) {
  const unsigned w = m.WriteBackValue;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3);
  unsigned wIn;
  uint8_t pr0 = 0;
  switch (m.M) {
    case 0: wIn = 0; pr0 = static_cast<uint8_t>(w0); break;
    case 1:
    case 2: wIn = w0; break;
    case 3: wIn = w3; pr0 = static_cast<uint8_t>(w0); break;
    default: return;
  }
  m.WriteBackValue = static_cast<uint8_t>((w >> 1) | (wIn << 3));
  m.PR0 = pr0;
}

// Mode 3 shifts the pair as one number of eight bits with 0 entering Q: 0101 and 1000 become 1011
// and 0000, and PR3 takes the old top bit, here 0.
void ShiftLeftWithQ(MachineState& m) {
  const unsigned w = m.WriteBackValue, q = m.Q;
  const unsigned w3 = Bit(w, 3), q3 = Bit(q, 3);
  unsigned wIn, qIn;
  uint8_t pr3 = 0, pq3 = 0;
  switch (m.M) {
    case 0: wIn = 0; qIn = 0; pr3 = static_cast<uint8_t>(w3); pq3 = static_cast<uint8_t>(q3); break;
    case 1: wIn = w3; qIn = q3; break;
    case 2: wIn = q3; qIn = w3; break;
    case 3: wIn = q3; qIn = 0; pr3 = static_cast<uint8_t>(w3); break;
    default: return;
  }
  // The mask drops the bit that leaves at the top; it lives on only where the mode sent it.
  m.WriteBackValue = static_cast<uint8_t>(((w << 1) & 15u) | wIn);
  m.Q = static_cast<uint8_t>(((q << 1) & 15u) | qIn);
  m.PR3 = pr3;
  m.PQ3 = pq3;
}

void ShiftLeft(MachineState& m) {
  const unsigned w = m.WriteBackValue;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3);
  unsigned wIn;
  uint8_t pr3 = 0;
  switch (m.M) {
    case 0: wIn = 0; pr3 = static_cast<uint8_t>(w3); break;
    case 1:
    case 2: wIn = w3; break;
    case 3: wIn = w0; pr3 = static_cast<uint8_t>(w3); break;  // the lowest bit is repeated
    default: return;
  }
  m.WriteBackValue = static_cast<uint8_t>(((w << 1) & 15u) | wIn);
  m.PR3 = pr3;
}

void LatchStatus(MachineState& m) {
  // Only the codes that test nothing let the flags through to the latch.
  constexpr unsigned kUnconditional = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) |
                                      (1u << 7) | (1u << 9) | (1u << 10);
  // CA is bounded first because a shift by 32 or more is undefined.
  if (m.CA < 16 && (kUnconditional >> m.CA) & 1u) {
    m.StatusLatch[LatchZ] = m.Z;
    m.StatusLatch[LatchF3] = m.F3;
    m.StatusLatch[LatchOVR] = m.OVR;
    m.StatusLatch[LatchCY] = m.CY;
  }
}

// Runs on the latch, not on the flags just computed, so a condition tests the result of an earlier
// microinstruction. The external address is rebuilt from the switches here, which lets a change of
// the switches during a run take effect.
void SelectNextAddress(MachineState& m, PathMarks& marks) {
  const auto& bits = m.ExternalAddressBits;
  m.ExternalAddress = static_cast<uint8_t>(8 * bits[0] + 4 * bits[1] + 2 * bits[2] + bits[3]);
  const auto& latch = m.StatusLatch;
  switch (m.CA) {
    case 0: BranchIf(latch[LatchZ] == 0, m, marks); break;
    case 1: Branch(m, marks); break;
    case 2: Count(m, marks); break;
    case 3:
      m.MicroCounter = m.ExternalAddress;
      marks[MarkNextFromExternal] = true;
      break;
    case 4:
      if (latch[LatchZ] == 0) {
        PushNext(m, marks);
        Branch(m, marks);
      } else {
        Count(m, marks);
      }
      break;
    case 5:
      // The push comes first because Branch overwrites the counter. At row 4 with BR 9, address 5
      // is pushed and row 9 follows.
      PushNext(m, marks);
      Branch(m, marks);
      break;
    case 6:
      m.MicroCounter = Pop(m);
      marks[MarkNextFromStack] = true;
      break;
    case 7: FromTop(m, marks); break;
    case 8:
    case 11:
      // The end of a loop: while the tested bit is 0 the address on top is used again and stays on
      // the stack; once it is 1 that address is dropped and the run goes on to the next row.
      if (latch[m.CA == 8 ? LatchZ : LatchCY] == 0) {
        FromTop(m, marks);
      } else {
        Pop(m);
        Count(m, marks);
      }
      break;
    case 9: PushNext(m, marks); break;
    case 10:
      Count(m, marks);
      // Only discards the top entry; the next address has already come from the counter.
      Pop(m);
      break;
    case 12: BranchIf(latch[LatchZ] == 1, m, marks); break;
    case 13: BranchIf(latch[LatchF3] == 1, m, marks); break;
    case 14: BranchIf(latch[LatchOVR] == 1, m, marks); break;
    case 15: BranchIf(latch[LatchCY] == 1, m, marks); break;
    default: break;
  }
  // Catches the count past row 15, a popped 16 and a BR above 15. The result is 0 rather than a
  // remainder, so 20 gives 0 and not 4.
  if (m.MicroCounter > 15) m.MicroCounter = 0;
}

void BeginCycle(MachineState& m, PathMarks& marks, MicroprogramStore& store) {
  ClearPathMarks(marks);
  // Must precede the fetch: CA still belongs to the previous microinstruction and decides whether
  // that one's flags enter the latch. After a conditional code the latch stays, so several
  // branches in a row can test the same result.
  LatchStatus(m);
  // Keeps the Y of the previous cycle before the new result replaces it.
  m.YLatch = m.Y;
  // A shift sets only the lines of its own direction, so the others would otherwise show an
  // earlier cycle.
  m.PR0 = m.PQ0 = m.PR3 = m.PQ3 = 0;
  FetchMicroinstruction(m, store);
}

void FinishCycle(MachineState& m, PathMarks& marks) {
  // The slice goes first, while MicroCounter still names the executed row.
  ExecuteAluSlice(m, marks);
  SelectNextAddress(m, marks);
}

}  // namespace k1804
