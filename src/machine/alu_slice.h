#pragma once
// The ALU slice: register file, operand selection, function, flags,
// destinations, and the shifter on its write-back and Q paths.
//
// The steps are defined here, inline, so that a batch of cycles (RunCycles)
// keeps the machine in registers; the functions declared at the end are the
// same steps for callers that take one at a time.
#include "machine/machine_state.h"
#include "machine/microinstruction.h"

namespace k1804 {
namespace alu {

// The steps take kInTables = true only when every field is known to hold a
// code of its table (FieldsInTables): the tests for other codes then drop out.

inline uint8_t Bit(unsigned value, int n) { return static_cast<uint8_t>((value >> n) & 1u); }

// The marks of the operand sources R and S for each IS.
constexpr uint32_t kOperandMarks[8] = {MarkBit(MarkOperandA) | MarkBit(MarkOperandQ),
                                       MarkBit(MarkOperandA) | MarkBit(MarkOperandB),
                                       MarkBit(MarkOperandZero) | MarkBit(MarkOperandQ),
                                       MarkBit(MarkOperandZero) | MarkBit(MarkOperandB),
                                       MarkBit(MarkOperandZero) | MarkBit(MarkOperandA),
                                       MarkBit(MarkOperandD) | MarkBit(MarkOperandA),
                                       MarkBit(MarkOperandD) | MarkBit(MarkOperandQ),
                                       MarkBit(MarkOperandD) | MarkBit(MarkOperandZero)};

// The marks of the destination paths for each ID (the register write apart).
constexpr uint32_t kRouteMarks[8] = {MarkBit(MarkQLoad),
                                     0,
                                     MarkBit(MarkYFromA),
                                     0,
                                     MarkBit(MarkQShift) | MarkBit(MarkQShiftRight) |
                                         MarkBit(MarkRegShift) | MarkBit(MarkRegShiftRight),
                                     MarkBit(MarkRegShift) | MarkBit(MarkRegShiftRight),
                                     MarkBit(MarkQShift) | MarkBit(MarkRegShift),
                                     MarkBit(MarkRegShift)};

template <bool kInTables>
[[gnu::always_inline]] inline void ReadPorts(MachineScalars& m, const MicroFields& f,
                                             const RegisterFileCells& r) {
  // Both ports are read before anything is written.
  if (kInTables || f.A < 16) m.APort = r[f.A];
  if (kInTables || f.B < 16) m.BPort = r[f.B];
}

template <bool kInTables>
[[gnu::always_inline]] inline void SelectOperands(MachineScalars& m, const MicroFields& f) {
  uint8_t r, s;
  switch (f.IS) {
    case 0: r = m.APort, s = m.Q; break;
    case 1: r = m.APort, s = m.BPort; break;
    case 2: r = 0, s = m.Q; break;
    case 3: r = 0, s = m.BPort; break;
    case 4: r = 0, s = m.APort; break;
    case 5: r = f.D, s = m.APort; break;
    case 6: r = f.D, s = m.Q; break;
    case 7: r = f.D, s = 0; break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      return;  // a code outside the table selects nothing
  }
  m.OperandR = r;
  m.OperandS = s;
}

// F as the function forms it, then the flags; a code outside the table leaves F.
template <bool kInTables>
[[gnu::always_inline]] inline void ComputeFunctionAndFlags(MachineScalars& m,
                                                           const MicroFields& fields) {
  const unsigned r = m.OperandR, s = m.OperandS, c0 = fields.C0;
  const unsigned notR = 15u - r, notS = 15u - s;
  unsigned f = m.F, carry3 = 0;  // the carry into bit 3, for OVR
  switch (fields.IF) {
    case 0: f = r + s + c0, carry3 = ((r & 7u) + (s & 7u) + c0) >> 3; break;
    case 1: f = notR + s + c0, carry3 = ((7u - (r & 7u)) + (s & 7u) + c0) >> 3; break;
    case 2: f = r + notS + c0, carry3 = ((r & 7u) + (7u - (s & 7u)) + c0) >> 3; break;
    case 3: f = r | s; break;
    case 4: f = r & s; break;
    case 5: f = notR & s; break;
    case 6: f = r ^ s; break;
    case 7: f = notR ^ s; break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      break;
  }
  f &= 0xFFu;
  m.CY = f > 15 ? 1 : 0;
  m.F = static_cast<uint8_t>(f & 15u);
  m.Z = m.F == 0 ? 1 : 0;
  m.F3 = Bit(m.F, 3);
  m.OVR = static_cast<uint8_t>(m.CY ^ carry3);
}

template <bool kInTables = false>
[[gnu::always_inline]] inline void ShiftRightWithQ(MachineScalars& m, uint8_t mode) {
  const unsigned w = m.WriteBackValue, q = m.Q;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3), q0 = q & 1u;
  unsigned wIn, qIn;
  uint8_t pr0 = 0, pq0 = 0;
  switch (mode) {
    case 0:
      wIn = 0;
      qIn = 0;
      pr0 = static_cast<uint8_t>(w0);
      pq0 = static_cast<uint8_t>(q0);
      break;
    case 1:
      wIn = w0;
      qIn = q0;
      break;
    case 2:
      wIn = q0;
      qIn = w0;
      break;
    case 3:
      wIn = w3;
      qIn = w0;
      pq0 = static_cast<uint8_t>(q0);
      break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      return;
  }
  m.WriteBackValue = static_cast<uint8_t>((w >> 1) | (wIn << 3));
  m.Q = static_cast<uint8_t>((q >> 1) | (qIn << 3));
  m.PR0 = pr0;
  m.PQ0 = pq0;
}

template <bool kInTables = false>
[[gnu::always_inline]] inline void ShiftRight(MachineScalars& m, uint8_t mode) {
  const unsigned w = m.WriteBackValue;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3);
  unsigned wIn;
  uint8_t pr0 = 0;
  switch (mode) {
    case 0:
      wIn = 0;
      pr0 = static_cast<uint8_t>(w0);
      break;
    case 1:
    case 2: wIn = w0; break;
    case 3:
      wIn = w3;
      pr0 = static_cast<uint8_t>(w0);
      break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      return;
  }
  m.WriteBackValue = static_cast<uint8_t>((w >> 1) | (wIn << 3));
  m.PR0 = pr0;
}

template <bool kInTables = false>
[[gnu::always_inline]] inline void ShiftLeftWithQ(MachineScalars& m, uint8_t mode) {
  const unsigned w = m.WriteBackValue, q = m.Q;
  const unsigned w3 = Bit(w, 3), q3 = Bit(q, 3);
  unsigned wIn, qIn;
  uint8_t pr3 = 0, pq3 = 0;
  switch (mode) {
    case 0:
      wIn = 0;
      qIn = 0;
      pr3 = static_cast<uint8_t>(w3);
      pq3 = static_cast<uint8_t>(q3);
      break;
    case 1:
      wIn = w3;
      qIn = q3;
      break;
    case 2:
      wIn = q3;
      qIn = w3;
      break;
    case 3:
      wIn = q3;
      qIn = 0;
      pr3 = static_cast<uint8_t>(w3);
      break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      return;
  }
  m.WriteBackValue = static_cast<uint8_t>(((w << 1) & 15u) | wIn);
  m.Q = static_cast<uint8_t>(((q << 1) & 15u) | qIn);
  m.PR3 = pr3;
  m.PQ3 = pq3;
}

template <bool kInTables = false>
[[gnu::always_inline]] inline void ShiftLeft(MachineScalars& m, uint8_t mode) {
  const unsigned w = m.WriteBackValue;
  const unsigned w0 = w & 1u, w3 = Bit(w, 3);
  unsigned wIn;
  uint8_t pr3 = 0;
  switch (mode) {
    case 0:
      wIn = 0;
      pr3 = static_cast<uint8_t>(w3);
      break;
    case 1:
    case 2: wIn = w3; break;
    case 3:
      wIn = w0;
      pr3 = static_cast<uint8_t>(w3);
      break;  // the lowest bit is repeated
    default:
      if constexpr (kInTables) __builtin_unreachable();
      return;
  }
  m.WriteBackValue = static_cast<uint8_t>(((w << 1) & 15u) | wIn);
  m.PR3 = pr3;
}

template <bool kInTables>
[[gnu::always_inline]] inline void RouteDestination(MachineScalars& m, const MicroFields& f,
                                                    RegisterFileCells& r) {
  switch (f.ID) {
    case 0: m.Q = m.F; break;
    case 1:
    case 3: break;
    case 2: m.Y = m.APort; break;
    case 4: ShiftRightWithQ<kInTables>(m, f.M); break;
    case 5: ShiftRight<kInTables>(m, f.M); break;
    case 6: ShiftLeftWithQ<kInTables>(m, f.M); break;
    case 7: ShiftLeft<kInTables>(m, f.M); break;
    default:
      if constexpr (kInTables) __builtin_unreachable();
      break;
  }
  if (f.ID > 1 && (kInTables || (f.ID < 8 && f.B < 16))) r[f.B] = m.WriteBackValue;
}

// The whole slice on the fields of a microinstruction.
template <bool kInTables = false>
[[gnu::always_inline]] inline void Execute(MachineScalars& m, const MicroFields& f,
                                           RegisterFileCells& r) {
  ReadPorts<kInTables>(m, f, r);
  SelectOperands<kInTables>(m, f);
  ComputeFunctionAndFlags<kInTables>(m, f);
  m.WriteBackValue = m.F;
  m.Y = m.F;
  RouteDestination<kInTables>(m, f, r);
}

// The path marks of the slice, which depend on the fields alone.
constexpr uint32_t PathMarksOf(const MicroFields& f) {
  uint32_t marks = f.IS < 8 ? kOperandMarks[f.IS] : 0;
  if (f.ID < 8) marks |= kRouteMarks[f.ID];
  if (!(marks & MarkBit(MarkYFromA))) marks |= MarkBit(MarkYFromF);
  if (f.ID > 1 && f.ID < 8 && f.B < 16)
    marks |= MarkBit(MarkRegWrite) | MarkBit(MarkRegWriteAddress);
  return marks;
}

}  // namespace alu

// The slice on the fields in the state; ORs its path marks into marks.
void ExecuteAluSlice(MachineState& m, PathMarks& marks);
void ShiftRightWithQ(MachineState& m);
void ShiftRight(MachineState& m);
void ShiftLeftWithQ(MachineState& m);
void ShiftLeft(MachineState& m);

}  // namespace k1804
