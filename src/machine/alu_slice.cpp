#include "machine/alu_slice.h"

#include <initializer_list>

namespace k1804 {
namespace {

inline uint8_t Bit(unsigned value, int n) { return static_cast<uint8_t>((value >> n) & 1u); }

void ReadPorts(MachineState& m) {
  // Both ports are read before anything is written.
  if (m.A < 16) m.APort = m.RegisterFile[m.A];
  if (m.B < 16) m.BPort = m.RegisterFile[m.B];
}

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
  m.CY = m.F > 15 ? 1 : 0;
  m.F &= 15;
  m.Z = m.F == 0 ? 1 : 0;
  m.F3 = Bit(m.F, 3);
  m.OVR = static_cast<uint8_t>(m.CY ^ CarryIntoBit3(m));
}

void SetMarks(PathMarks& marks, std::initializer_list<PathMark> list) {
  for (PathMark mark : list) marks[mark] = true;
}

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
  if (!marks[MarkYFromA]) marks[MarkYFromF] = true;
  if (m.ID > 1 && m.ID < 8 && m.B < 16) {
    marks[MarkRegWrite] = true;
    marks[MarkRegWriteAddress] = true;
    m.RegisterFile[m.B] = m.WriteBackValue;
  }
}

}  // namespace

void ExecuteAluSlice(MachineState& m, PathMarks& marks) {
  ReadPorts(m);
  SelectOperands(m, marks);
  unsigned f = 0;
  if (ComputeFunction(m, f)) m.F = static_cast<uint8_t>(f);
  ComputeFlags(m);
  m.WriteBackValue = m.F;
  m.Y = m.F;
  RouteDestination(m, marks);
}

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

}  // namespace k1804
