/*
 * Emulates a four-bit ALU with sixteen registers and a row sequencer, one microprogram row per
 * cycle. Predecode narrows the rows to bytes, and LeanRun steps LeanCycle over them, LeanMachine
 * carrying the state from cycle to cycle. Order matters within a cycle: the previous flags are
 * latched before the ALU replaces them, and the next row is chosen from the latched ones. Row
 * fields index tables unchecked, so A and B must stay below 16, IS and ID below 8, M below 4.
 */
#pragma once
// The reference of the cycle benchmarks: the same cycle as the simulator's,
// written lean, over rows decoded once beforehand, the machine held in locals
// for a whole batch of cycles. Only the state after the batch is shown to the
// optimiser, once: nothing is clobbered per cycle, so the compiler may keep
// the state in registers and drop what no later cycle reads, as it may for
// any loop of ours.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "bench_programs.h"

namespace k1804::bench {

struct LeanRow {
  uint8_t BR, CA, M, ID, IS, C0, IF, A, B, D;
};

struct LeanMachine {
  uint8_t R[16]{};
  uint8_t Q = 0, F = 0, W = 0, Y = 0, YLatch = 0, APort = 0, BPort = 0, OpR = 0, OpS = 0;
  uint8_t CY = 0, Z = 0, F3 = 0, OVR = 0, lZ = 0, lF3 = 0, lOVR = 0, lCY = 0;
  uint8_t PR0 = 0, PR3 = 0, PQ0 = 0, PQ3 = 0;
  // SP is the next free slot and the stack grows downward: 4 means empty, and 255, the wrap below
  // 0, means all five slots are taken. Starting at 3 counts the zero in stack[4] as an entry.
  uint8_t CA = 0, MC = 0, SP = 3, stack[5]{};
  uint8_t ext = 0;
  uint32_t marks = 0;
};

inline std::array<LeanRow, 16> Predecode(const std::array<Row, 16>& rows) {
  std::array<LeanRow, 16> lean{};
  for (int a = 0; a < 16; ++a) {
    const Row& r = rows[a];
    // The initialiser is positional: its order must match the fields of LeanRow.
    lean[a] = {uint8_t(r.BR), uint8_t(r.CA), uint8_t(r.M), uint8_t(r.ID), uint8_t(r.IS),
               uint8_t(r.C0), uint8_t(r.IF), uint8_t(r.A), uint8_t(r.B),  uint8_t(r.D)};
  }
  return lean;
}

[[gnu::always_inline]] inline void LeanCycle(LeanMachine& m, const std::array<LeanRow, 16>& rows) {
  m.marks = 0;
  // m.CA is still the previous row's here. The mask has bits 1, 2, 3, 5, 6, 7, 9 and 10 set, the
  // CA values that test no flag; after a testing row the latches stay, so consecutive conditional
  // rows test the same flags.
  if ((0x6EEu >> m.CA) & 1u) {
    m.lZ = m.Z, m.lF3 = m.F3, m.lOVR = m.OVR, m.lCY = m.CY;
  }
  m.YLatch = m.Y;
  m.PR0 = m.PR3 = m.PQ0 = m.PQ3 = 0;
  const LeanRow& r = rows[m.MC];
  m.CA = r.CA;
  m.APort = m.R[r.A];
  m.BPort = m.R[r.B];
  static constexpr uint32_t kOperandMarks[8] = {0x12, 0x0A, 0x14, 0x0C, 0x06, 0x03, 0x11, 0x05};
  switch (r.IS) {
    case 0: m.OpR = m.APort, m.OpS = m.Q; break;
    case 1: m.OpR = m.APort, m.OpS = m.BPort; break;
    case 2: m.OpR = 0, m.OpS = m.Q; break;
    case 3: m.OpR = 0, m.OpS = m.BPort; break;
    case 4: m.OpR = 0, m.OpS = m.APort; break;
    case 5: m.OpR = r.D, m.OpS = m.APort; break;
    case 6: m.OpR = r.D, m.OpS = m.Q; break;
    default: m.OpR = r.D, m.OpS = 0; break;
  }
  m.marks |= kOperandMarks[r.IS];
  const unsigned R = m.OpR, S = m.OpS, c0 = r.C0;
  // c3 is the carry into bit 3, from adding the low three bits alone. R = 7, S = 1, c0 = 0 give f
  // = 8, CY = 0, c3 = 1, hence OVR = 1. The logic cases leave CY and OVR at 0.
  unsigned f, c3 = 0;
  switch (r.IF) {
    case 0: f = R + S + c0, c3 = ((R & 7) + (S & 7) + c0) >> 3; break;
    // 15 - R is the four-bit complement, so c0 = 1 gives S - R: R = 3, S = 5 make 18, that is F =
    // 2 with CY = 1.
    case 1: f = (15 - R) + S + c0, c3 = ((7 - (R & 7)) + (S & 7) + c0) >> 3; break;
    case 2: f = R + (15 - S) + c0, c3 = ((R & 7) + (7 - (S & 7)) + c0) >> 3; break;
    case 3: f = R | S; break;
    case 4: f = R & S; break;
    case 5: f = (15 - R) & S; break;
    case 6: f = R ^ S; break;
    default: f = (15 - R) ^ S; break;
  }
  m.CY = f > 15;
  m.F = f & 15;
  m.Z = m.F == 0;
  m.F3 = m.F >> 3;
  m.OVR = m.CY ^ c3;
  m.W = m.Y = m.F;
  const unsigned w = m.W, q = m.Q;
  switch (r.ID) {
    case 0: m.Q = m.F; break;
    case 2: m.Y = m.APort; break;
    // M picks the bits shifted in. With M = 3, W:Q shifts as one signed byte: w = 9, q = 2 become
    // 12 and 9.
    case 4: {
      const unsigned w0 = w & 1, q0 = q & 1;
      const unsigned wIn[4] = {0, w0, q0, w >> 3}, qIn[4] = {0, q0, w0, w0};
      m.W = uint8_t((w >> 1) | (wIn[r.M] << 3));
      m.Q = uint8_t((q >> 1) | (qIn[r.M] << 3));
      m.PR0 = r.M == 0 ? w0 : 0;
      m.PQ0 = (r.M == 0 || r.M == 3) ? q0 : 0;
      break;
    }
    case 5: {
      const unsigned w0 = w & 1;
      const unsigned wIn[4] = {0, w0, w0, w >> 3};
      m.W = uint8_t((w >> 1) | (wIn[r.M] << 3));
      m.PR0 = (r.M == 0 || r.M == 3) ? w0 : 0;
      break;
    }
    case 6: {
      const unsigned w3 = w >> 3, q3 = q >> 3;
      const unsigned wIn[4] = {0, w3, q3, q3}, qIn[4] = {0, q3, w3, 0};
      m.W = uint8_t(((w << 1) & 15) | wIn[r.M]);
      m.Q = uint8_t(((q << 1) & 15) | qIn[r.M]);
      m.PR3 = (r.M == 0 || r.M == 3) ? w3 : 0;
      m.PQ3 = r.M == 0 ? q3 : 0;
      break;
    }
    case 7: {
      const unsigned w3 = w >> 3;
      const unsigned wIn[4] = {0, w3, w3, w & 1};
      m.W = uint8_t(((w << 1) & 15) | wIn[r.M]);
      m.PR3 = (r.M == 0 || r.M == 3) ? w3 : 0;
      break;
    }
    default: break;
  }
  static constexpr uint32_t kDestinationMarks[8] = {0xA0,    0x80,    0x41040, 0x41080,
                                                    0x41F80, 0x41C80, 0x41580, 0x41480};
  m.marks |= kDestinationMarks[r.ID];
  if (r.ID > 1) m.R[r.B] = m.W;
  // The sequencer.
  auto top = [&]() -> uint8_t { return m.SP == 4 ? 0 : m.stack[uint8_t(m.SP + 1)]; };
  auto pop = [&]() -> uint8_t { return m.SP == 4 ? 0 : m.stack[++m.SP]; };
  auto push = [&](uint8_t v) {
    // A push onto a full stack is dropped.
    if (m.SP != 255) m.stack[m.SP--] = v;
  };
  constexpr uint32_t kCounter = 1u << 13, kStack = 1u << 14, kBR = 1u << 15, kExternal = 1u << 16,
                     kPush = 1u << 17;
  // After row 15 this is 16, which may also be pushed; the last line of the cycle turns it into
  // row 0.
  unsigned next = m.MC + 1u;
  auto branchIf = [&](bool taken) {
    if (taken) next = r.BR;
    m.marks |= taken ? kBR : kCounter;
  };
  // Looping back only reads the top, so the address serves the next pass; leaving the loop
  // discards it.
  auto loopIf = [&](bool back) {
    if (back)
      next = top();
    else
      pop();
    m.marks |= back ? kStack : kCounter;
  };
  switch (r.CA) {
    case 0: branchIf(!m.lZ); break;
    case 1: branchIf(true); break;
    case 2: branchIf(false); break;
    case 3: next = m.ext, m.marks |= kExternal; break;
    case 4:
      // The push must come before branchIf, which may replace next with the branch target.
      if (!m.lZ) push(uint8_t(next)), m.marks |= kPush;
      branchIf(!m.lZ);
      break;
    case 5: push(uint8_t(next)), m.marks |= kPush, branchIf(true); break;
    case 6: next = pop(), m.marks |= kStack; break;
    case 7: next = top(), m.marks |= kStack; break;
    case 8: loopIf(!m.lZ); break;
    case 9: push(uint8_t(next)), m.marks |= kPush; break;
    case 10: pop(), m.marks |= kCounter; break;
    case 11: loopIf(!m.lCY); break;
    case 12: branchIf(m.lZ); break;
    case 13: branchIf(m.lF3); break;
    case 14: branchIf(m.lOVR); break;
    default: branchIf(m.lCY); break;
  }
  m.MC = uint8_t(next > 15 ? 0 : next);
}

// A batch of cycles on a copy of the machine in locals; the state after the
// last is hidden from the optimiser and stored back.
inline void LeanRun(LeanMachine& machine, const std::array<LeanRow, 16>& rows, uint64_t cycles) {
  // With local copies, byte stores into the machine cannot alias the rows.
  const std::array<LeanRow, 16> decoded = rows;
  LeanMachine m = machine;
  for (uint64_t i = 0; i < cycles; ++i) LeanCycle(m, decoded);
  benchmark::DoNotOptimize(m);
  machine = m;
}

}  // namespace k1804::bench
