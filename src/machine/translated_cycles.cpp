#include "machine/translated_cycles.h"

#include <array>
#include <cstring>
#include <utility>

namespace k1804 {

// WebAssembly has no indirect jump, and a call through a table a cycle kept
// the state in memory (the page made about 210 M cycles/s so). There the
// handlers are the cases of one loop, the state in its locals. The page's
// optimiser (Debian's binaryen) rewrites every function for the page's
// waits, not only those that wait, and that is far from linear in a
// function's size: 1024 cases took it two minutes, 512 half a minute, 256
// six seconds. So there a handler knows of the operand S only whether it is
// a register port or Q (masked to 0 for the zero source): 512 cases, as fast
// as 1024 in the page; S from three masks (256 cases) cost 8 %.
// The native tests build this form too (k1804_page_handlers_tests).
#if defined(__EMSCRIPTEN__) && !defined(K1804_HANDLERS_SWITCHED)
#define K1804_HANDLERS_SWITCHED 1
#endif

namespace {

// The function classes: the three sums (with R or S inverted by a constant),
// OR, AND and XOR (with R inverted or not).
enum FunctionClass : unsigned { FunctionAdd, FunctionOr, FunctionAnd, FunctionXor };

// The jump classes: what a row does with the stack and where it goes next.
enum JumpClass : unsigned {
  JumpTo,      // J, CONT, JV: a next address fixed for the batch
  JumpPush,    // JS, PUSH: the address after, pushed
  JumpPop,     // POP: on, a pop
  JumpReturn,  // RTN: the address popped
  JumpTop,     // JST: the address on top
  JumpIf,      // CJnZ, CJZ, CJF3, CJOVR, CJCY: BR when a latch bit has a value
  JumpCallIf,  // CJSnZ: a call when Z of the latch is 0
  JumpLoopIf,  // LOOPnZ, LOOPnCY: back to the top while a latch bit is 0
};

// The jump classes whose rows let the flags through to the latch: those
// that test nothing.
constexpr bool Latches(unsigned jump) { return jump <= JumpTop; }
// Those whose next address is fixed for the batch.
constexpr bool FixedNext(unsigned jump) { return jump <= JumpPop; }

// The sources of the operand S.
enum SourceClass : unsigned { SourceQ, SourceB, SourceA, SourceZero };
constexpr unsigned kSourceOfIS[8] = {SourceQ, SourceB, SourceQ, SourceB,
                                     SourceA, SourceA, SourceQ, SourceZero};

// A handler is named by its instance: S source (4) x function class (4) x ID
// (8) x jump class (8). The operand R is a constant of the row and the A
// port masked. One more handler gives the row back to the plain cycle at once.
constexpr unsigned kHandlers = 4 * 4 * 8 * 8;
constexpr unsigned kGiveBack = kHandlers;
constexpr unsigned HandlerOf(unsigned source, unsigned function, unsigned id, unsigned jump) {
  return ((source * 4 + function) * 8 + id) * 8 + jump;
}

// The flags of a cycle, kept as the function left them, so that a cycle pays
// for them only when a jump tests them: the sum of 5 bits (F and the carry)
// and in bits 5 to 8 the exclusive or of its terms, whose bit 3 with that of
// the sum gives the carry into bit 3. A logic step has the same form with F
// for both, so that OVR and CY come out 0.
constexpr unsigned kRawFlagsCount = 512;
constexpr unsigned PackFlags(unsigned z, unsigned f3, unsigned ovr, unsigned cy) {
  return z | (f3 << 1) | (ovr << 2) | (cy << 3);  // bit n for StatusLatch[n]
}
constexpr unsigned PackedFlagsOfRaw(unsigned raw) {
  const unsigned f = raw & 15u, carry = (raw >> 4) & 1u;
  const unsigned carryIntoBit3 = ((raw >> 8) ^ (raw >> 3)) & 1u;
  return PackFlags(f == 0, f >> 3, carry ^ carryIntoBit3, carry);
}
constexpr std::array<uint8_t, kRawFlagsCount> kPackedOfRaw = [] {
  std::array<uint8_t, kRawFlagsCount> table{};
  for (unsigned raw = 0; raw < kRawFlagsCount; ++raw)
    table[raw] = static_cast<uint8_t>(PackedFlagsOfRaw(raw));
  return table;
}();
// A raw form of each packed flags, or kNoRaw for those no cycle makes (Z with F3).
constexpr uint16_t kNoRaw = 0xFFFF;
constexpr std::array<uint16_t, 16> kRawOfPacked = [] {
  std::array<uint16_t, 16> table{};
  table.fill(kNoRaw);
  for (unsigned raw = kRawFlagsCount; raw-- > 0;) table[PackedFlagsOfRaw(raw)] = uint16_t(raw);
  return table;
}();

// Whether a conditional jump is taken, for each latch bit n tested for 1
// (test 2n + 1) or 0 (2n), by raw latch.
constexpr unsigned TakenTest(int bit, int value) { return 2u * unsigned(bit) + unsigned(value); }
constexpr std::array<uint8_t, size_t{8}* kRawFlagsCount> kTaken = [] {
  std::array<uint8_t, size_t{8} * kRawFlagsCount> table{};
  for (int bit = 0; bit < 4; ++bit)
    for (int value = 0; value < 2; ++value)
      for (unsigned raw = 0; raw < kRawFlagsCount; ++raw)
        table[TakenTest(bit, value) * kRawFlagsCount + raw] = ((PackedFlagsOfRaw(raw) >> bit) &
                                                               1u) == unsigned(value);
  return table;
}();

// A row as its handler reads it.
struct alignas(64) TranslatedRow {
  uint16_t handler = kGiveBack;
  uint8_t A = 0, B = 0, C0 = 0;
  // The operand R: (A port & rFromA) | rConstant.
  uint8_t rFromA = 0, rConstant = 0;
  // The operand S where a handler knows only its kind (the page's handlers):
  // the register sRegister (A or B), or Q & sFromQ (15 for Q, 0 for 0).
  uint8_t sRegister = 0, sFromQ = 0;
  uint8_t invertR = 0, invertS = 0;  // 15 for a sum or a logic step on the inverse
  // The shifter's inputs, as bit numbers of the word of candidate bits (see
  // ShifterInputs): 0 for a 0 shifted in.
  uint8_t shiftInW = 0, shiftInQ = 0;
  uint8_t target = 0;       // the next address of JumpTo, JumpPush, JumpPop; BR otherwise
  uint8_t fallThrough = 0;  // the next row (0 after the last)
  uint8_t pushed = 0;       // what a call pushes: address + 1, 16 after the last row
  // The conditional jumps: whether the latch (raw) makes the jump, a table
  // for each bit and value tested.
  uint16_t takenOffset = 0;         // where the row's test begins in kTaken
  uint32_t translatable = 0;        // bit a: row a may run translated in this batch
  const void* place = nullptr;      // where the handler's code is, once known
  const void* nextPlace = nullptr;  // that of the next row, when it is fixed
};

using TranslatedRows = std::array<TranslatedRow, kAddresses>;

// The bits a shift may bring in: bit 1 W0, bit 2 Q0, bit 3 W3, bit 4 Q3;
// bit 0 is the 0. Only those that the destination can take are formed.
template <unsigned kID>
[[gnu::always_inline]] inline unsigned ShifterInputs(unsigned w, unsigned q) {
  if constexpr (kID == 4) return ((w & 1u) << 1) | ((q & 1u) << 2) | (w & 8u);
  if constexpr (kID == 5 || kID == 7) return ((w & 1u) << 1) | (w & 8u);
  return (w & 8u) | ((q & 8u) << 1);
}

// The shifter's input bits for ID 4 to 7 and each M, in the terms of ShifterInputs.
constexpr uint8_t kShiftInW[4][4] = {{0, 1, 2, 3}, {0, 1, 1, 3}, {0, 3, 4, 4}, {0, 3, 3, 1}};
constexpr uint8_t kShiftInQ[4][4] = {{0, 2, 1, 1}, {0, 0, 0, 0}, {0, 4, 3, 0}, {0, 0, 0, 0}};

// The row of fields f at address, for a batch in which the rows of
// `translatable` may run translated.
TranslatedRow Translate(const MicroFields& f, unsigned address, uint8_t externalAddress,
                        uint32_t translatable) {
  TranslatedRow t;
  t.A = f.A, t.B = f.B, t.C0 = f.C0;
  constexpr uint8_t kAll = 15;
  if (f.IS <= 1) t.rFromA = kAll;
  if (f.IS >= 5) t.rConstant = f.D;
  const unsigned source = kSourceOfIS[f.IS];
  t.sRegister = source == SourceA ? f.A : f.B;
  if (source == SourceQ) t.sFromQ = kAll;
  unsigned function = FunctionAdd;
  switch (f.IF) {
    case 0: break;
    case 1: t.invertR = 15; break;
    case 2: t.invertS = 15; break;
    case 3: function = FunctionOr; break;
    case 4: function = FunctionAnd; break;
    case 5: function = FunctionAnd, t.invertR = 15; break;
    case 6: function = FunctionXor; break;
    default: function = FunctionXor, t.invertR = 15; break;
  }
  if (f.ID >= 4) {
    t.shiftInW = kShiftInW[f.ID - 4][f.M];
    t.shiftInQ = kShiftInQ[f.ID - 4][f.M];
  }
  t.pushed = static_cast<uint8_t>(address + 1);
  t.fallThrough = static_cast<uint8_t>(t.pushed > 15 ? 0 : t.pushed);
  t.target = f.BR;
  unsigned jump = JumpTo;
  auto test = [&](unsigned kind, int bit, int value) {
    jump = kind;
    t.takenOffset = static_cast<uint16_t>(TakenTest(bit, value) * kRawFlagsCount);
  };
  switch (f.CA) {
    case 0: test(JumpIf, LatchZ, 0); break;
    case 1: break;
    case 2: t.target = t.fallThrough; break;
    case 3: t.target = static_cast<uint8_t>(externalAddress > 15 ? 0 : externalAddress); break;
    case 4: test(JumpCallIf, LatchZ, 0); break;
    case 5: jump = JumpPush; break;
    case 6: jump = JumpReturn; break;
    case 7: jump = JumpTop; break;
    case 8: test(JumpLoopIf, LatchZ, 0); break;
    case 9: jump = JumpPush, t.target = t.fallThrough; break;
    case 10: jump = JumpPop, t.target = t.fallThrough; break;
    case 11: test(JumpLoopIf, LatchCY, 0); break;
    case 12: test(JumpIf, LatchZ, 1); break;
    case 13: test(JumpIf, LatchF3, 1); break;
    case 14: test(JumpIf, LatchOVR, 1); break;
    default: test(JumpIf, LatchCY, 1); break;
  }
  t.translatable = translatable;
  // A fixed next row that may not run translated: this row is the plain
  // cycle's each time, and its handler need not test its next address.
  const bool nextTranslatable = (translatable >> t.target) & 1u;
  t.handler = static_cast<uint16_t>(FixedNext(jump) && !nextTranslatable
                                        ? kGiveBack
                                        : HandlerOf(kSourceOfIS[f.IS], function, f.ID, jump));
  return t;
}

// What a translated cycle keeps besides the registers and the stack (which
// stay arrays); the temporaries (ports, operands, F, the write-back value,
// YLatch, the shift lines) are left to the plain cycle.
//
// The latch is taken at the end of a row that lets the flags through rather
// than at the start of the next cycle, with what it held before kept beside:
// a batch that ends between the two gives that back, and the plain cycle
// takes the latch again from flags that equal it. A row that does not let the
// flags through leaves latch and latchBefore alike.
struct Live {
  unsigned Q = 0, Y = 0;
  unsigned latch = 0;        // raw flags (see kRawFlagsCount)
  unsigned latchBefore = 0;  // the latch before the last row's flags went in
  uint8_t stackPointer = 3;
  unsigned microCounter = 0;
  uint64_t remaining = 0;  // cycles the batch may make after this one
};

// The raw form of a state's flags and latch, or false when the state holds
// what only cycles of rows outside their tables make: registers or Q over 4
// bits, flags or a latch over 1 (an OVR of a C0 over 1), Z with F3.
bool LiveOf(const MachineState& m, Live& s) {
  for (uint8_t r : m.RegisterFile)
    if (r > 15) return false;
  for (uint8_t b : m.StatusLatch)
    if (b > 1) return false;
  if (m.Q > 15 || m.Z > 1 || m.F3 > 1 || m.OVR > 1 || m.CY > 1) return false;
  const uint8_t sp = m.StackPointer;
  if (!(sp <= 4 || sp == 255) || m.MicroCounter >= kAddresses) return false;
  const unsigned flags = kRawOfPacked[PackFlags(m.Z, m.F3, m.OVR, m.CY)];
  const unsigned latch = kRawOfPacked[PackFlags(m.StatusLatch[LatchZ], m.StatusLatch[LatchF3],
                                                m.StatusLatch[LatchOVR], m.StatusLatch[LatchCY])];
  const bool latchedEarly = LatchesStatus(m.CA);
  if (latch == kNoRaw || (latchedEarly && flags == kNoRaw)) return false;
  s.Q = m.Q;
  s.Y = m.Y;
  s.latch = latchedEarly ? flags : latch;
  s.latchBefore = latch;
  s.stackPointer = sp;
  s.microCounter = m.MicroCounter;
  return true;
}

// The state as it stands at the start of the cycle s.microCounter, but for
// the temporaries.
void StoreLive(const Live& s, MachineState& m) {
  m.Q = static_cast<uint8_t>(s.Q);
  m.Y = static_cast<uint8_t>(s.Y);
  auto bit = [](unsigned packed, int n) { return static_cast<uint8_t>((packed >> n) & 1u); };
  // The flags matter only when the last row lets them through; else the
  // latch taken from them is the one it holds.
  const unsigned flags = kPackedOfRaw[s.latch];
  const unsigned latch = kPackedOfRaw[s.latchBefore];
  m.Z = bit(flags, LatchZ), m.F3 = bit(flags, LatchF3);
  m.OVR = bit(flags, LatchOVR), m.CY = bit(flags, LatchCY);
  m.StatusLatch = {bit(latch, LatchZ), bit(latch, LatchF3), bit(latch, LatchOVR),
                   bit(latch, LatchCY)};
  m.StackPointer = s.stackPointer;
  m.MicroCounter = static_cast<uint8_t>(s.microCounter);
}

// The stack steps of the sequencer (sequencer.h) on a stack pointer in a local.
[[gnu::always_inline]] inline void Push(uint8_t* stack, uint8_t& sp, uint8_t value) {
  if (sp == 255) return;
  stack[sp] = value;
  --sp;
}
[[gnu::always_inline]] inline unsigned Top(const uint8_t* stack, uint8_t sp) {
  return sp == 4 ? 0 : stack[static_cast<uint8_t>(sp + 1)];
}
[[gnu::always_inline]] inline unsigned Pop(const uint8_t* stack, uint8_t& sp) {
  if (sp == 4) return 0;
  ++sp;
  return stack[sp];
}

// One translated cycle of the row at s.microCounter, or false (with s as it
// was) when the plain cycle must make it.
// A handler is inlined at its place in RunTranslatedHandlers, so that the state stays in
// registers from one to the next. Built with the sanitizers (their checks and
// the fuzzers' counters on every step), a thousand of them inlined into one
// function take the compiler many minutes: there each is a function of its
// own, the same code called from its place.
#if defined(__SANITIZE_ADDRESS__)
#define K1804_HANDLER_INLINE [[gnu::noinline]]
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K1804_HANDLER_INLINE [[gnu::noinline]]
#endif
#endif
#ifndef K1804_HANDLER_INLINE
#define K1804_HANDLER_INLINE [[gnu::always_inline]] inline
#endif

// kSourceByKind: the source in kHandler stands for a kind, SourceB for a
// register port and SourceQ for Q or 0, which the row then tells apart (see
// K1804_HANDLERS_SWITCHED).
template <unsigned kHandler, bool kSourceByKind = false>
K1804_HANDLER_INLINE bool Step(const TranslatedRow& row, Live& s, uint8_t* R, uint8_t* stack) {
  constexpr unsigned kSource = kHandler >> 8, kFunction = (kHandler >> 6) & 3u,
                     kID = (kHandler >> 3) & 7u, kJump = kHandler & 7u;
  if (s.remaining == 0) return false;  // the batch's last cycle
  // The sequencer first: it needs nothing of this cycle's slice. A push may
  // write its slot before the test of the next row: the plain cycle would
  // write the same.
  uint8_t sp = s.stackPointer;
  unsigned next;
  if constexpr (kJump == JumpTo) {
    next = row.target;
  } else if constexpr (kJump == JumpPush) {
    Push(stack, sp, row.pushed);
    next = row.target;
  } else if constexpr (kJump == JumpPop) {
    Pop(stack, sp);
    next = row.target;
  } else if constexpr (kJump == JumpReturn) {
    next = Pop(stack, sp);
  } else if constexpr (kJump == JumpTop) {
    next = Top(stack, sp);
  } else {
    const bool tested = kTaken[row.takenOffset + s.latch];
    if constexpr (kJump == JumpIf) {
      next = tested ? row.target : row.fallThrough;
    } else if constexpr (kJump == JumpCallIf) {
      if (tested) {
        Push(stack, sp, row.pushed);
        next = row.target;
      } else {
        next = row.fallThrough;
      }
    } else {
      if (tested) {
        next = Top(stack, sp);
      } else {
        Pop(stack, sp);
        next = row.fallThrough;
      }
    }
  }
  if constexpr (kJump == JumpReturn || kJump == JumpTop || kJump == JumpLoopIf)
    if (next > 15) next = 0;
  if constexpr (!FixedNext(kJump))
    if (!((row.translatable >> next) & 1u)) return false;
  s.stackPointer = sp;
  s.microCounter = next;
  --s.remaining;

  // The slice: ports, operands, function, destination.
  const unsigned aPort = R[row.A];
  const unsigned r = (aPort & row.rFromA) | row.rConstant;
  unsigned sOperand = 0;
  if constexpr (kSourceByKind) {
    static_assert(kSource == SourceQ || kSource == SourceB);
    sOperand = kSource == SourceB ? R[row.sRegister] : s.Q & row.sFromQ;
  } else {
    if constexpr (kSource == SourceQ) sOperand = s.Q;
    if constexpr (kSource == SourceB) sOperand = R[row.B];
    if constexpr (kSource == SourceA) sOperand = aPort;
  }
  unsigned f;
  [[maybe_unused]] unsigned raw;
  if constexpr (kFunction == FunctionAdd) {
    const unsigned x = r ^ row.invertR, y = sOperand ^ row.invertS;
    const unsigned sum = x + y + row.C0;
    f = sum & 15u;
    raw = sum | ((x ^ y) << 5);
  } else {
    if constexpr (kFunction == FunctionOr) f = r | sOperand;
    if constexpr (kFunction == FunctionAnd) f = (r ^ row.invertR) & sOperand;
    if constexpr (kFunction == FunctionXor) f = (r ^ row.invertR) ^ sOperand;
    raw = f | (f << 5);
  }
  s.Y = kID == 2 ? aPort : f;
  unsigned w = f;
  if constexpr (kID == 0) s.Q = f;
  if constexpr (kID >= 4) {
    const unsigned q = s.Q, in = ShifterInputs<kID>(w, q);
    const unsigned wIn = (in >> row.shiftInW) & 1u;
    if constexpr (kID == 4 || kID == 5) w = (w >> 1) | (wIn << 3);
    if constexpr (kID == 6 || kID == 7) w = ((w << 1) & 15u) | wIn;
    if constexpr (kID == 4) s.Q = (q >> 1) | (((in >> row.shiftInQ) & 1u) << 3);
    if constexpr (kID == 6) s.Q = ((q << 1) & 15u) | ((in >> row.shiftInQ) & 1u);
  }
  if constexpr (kID > 1) R[row.B] = static_cast<uint8_t>(w);
  s.latchBefore = s.latch;
  if constexpr (Latches(kJump)) s.latch = raw;
  return true;
}

// clang-format off
// Every handler's number as three hexadecimal digits, M(x, y, z) for each:
// the one list that the table of places, the handlers and the page's cases
// are made from.
#define K1804_EACH_16(M, x, y) \
  M(x, y, 0) M(x, y, 1) M(x, y, 2) M(x, y, 3) M(x, y, 4) M(x, y, 5) M(x, y, 6) M(x, y, 7) \
  M(x, y, 8) M(x, y, 9) M(x, y, a) M(x, y, b) M(x, y, c) M(x, y, d) M(x, y, e) M(x, y, f)
#define K1804_EACH_256(M, x) \
  K1804_EACH_16(M, x, 0) K1804_EACH_16(M, x, 1) K1804_EACH_16(M, x, 2) K1804_EACH_16(M, x, 3) \
  K1804_EACH_16(M, x, 4) K1804_EACH_16(M, x, 5) K1804_EACH_16(M, x, 6) K1804_EACH_16(M, x, 7) \
  K1804_EACH_16(M, x, 8) K1804_EACH_16(M, x, 9) K1804_EACH_16(M, x, a) K1804_EACH_16(M, x, b) \
  K1804_EACH_16(M, x, c) K1804_EACH_16(M, x, d) K1804_EACH_16(M, x, e) K1804_EACH_16(M, x, f)
#define K1804_EACH_HANDLER(M) \
  K1804_EACH_256(M, 0) K1804_EACH_256(M, 1) K1804_EACH_256(M, 2) K1804_EACH_256(M, 3)
// clang-format on

#ifdef K1804_HANDLERS_SWITCHED

// Translated cycles from s.microCounter until one must be the plain cycle's:
// a loop over one switch, each case the handler of the two numbers whose
// sources of S are of one kind: Q or 0, the B or the A port. Its size is the
// point, as below.
// NOLINTNEXTLINE(readability-function-size)
void RunTranslatedHandlers(TranslatedRows& translated, Live& live, MachineState& machine) {
  Live s = live;
  RegisterFileCells R = machine.RegisterFile;
  AddressStackCells stack = machine.AddressStack;
  const TranslatedRows& rows = translated;
  for (bool stepped = true; stepped;) {
    const TranslatedRow& row = rows[s.microCounter];
    stepped = false;
    switch (row.handler) {
      // clang-format off
#define K1804_CASE(x, y, z) \
  case 0x0##y##z: case 0x3##y##z: \
    stepped = Step<0x0##y##z, true>(row, s, R.data(), stack.data()); \
    break; \
  case 0x1##y##z: case 0x2##y##z: \
    stepped = Step<0x1##y##z, true>(row, s, R.data(), stack.data()); \
    break;
      K1804_EACH_256(K1804_CASE, 0)
      // clang-format on
#undef K1804_CASE
      default:  // kGiveBack
        break;
    }
  }
  live = s;
  machine.RegisterFile = R;
  machine.AddressStack = stack;
}

// Called through a pointer the optimisers cannot see through: the page's
// optimiser inlines a function with one caller whatever its size, and the
// loop would end up in the run control, which waits for the page and so is
// instrumented for it, checks around its code and all. One call a batch.
using HandlersFunction = void (*)(TranslatedRows&, Live&, MachineState&);
volatile HandlersFunction runTranslatedHandlers = &RunTranslatedHandlers;

#else

// Translated cycles from s.microCounter until one must be the plain cycle's.
// Each handler goes to the next one itself (a computed goto: one indirect
// jump a cycle, from a place of its own, which the processor learns to
// foresee per handler); the rows are copied next to the registers.
// Labels as values are a GNU extension, which GCC and Clang both have; the
// warning about it is turned off for this one function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
// One function holds all the handlers, which is what lets each jump straight
// to the next: its size is the point.
// NOLINTNEXTLINE(readability-function-size)
[[gnu::noinline]] void RunTranslatedHandlers(TranslatedRows& translated, Live& live,
                                             MachineState& machine) {
  // The handlers' places by number, and the place to give the cycle back
  // to the plain one.
// clang-format off
#define K1804_LABEL(x, y, z) &&handler_##x##y##z,
  static const void* const kPlaces[kHandlers + 1] = {
      K1804_EACH_HANDLER(K1804_LABEL)
      &&giveBack};
  // clang-format on
  static_assert(kHandlers == 4 * 256);
  Live s = live;
  RegisterFileCells R = machine.RegisterFile;
  AddressStackCells stack = machine.AddressStack;
  if (!translated[0].place)
    for (TranslatedRow& row : translated) {
      row.place = kPlaces[row.handler];
      row.nextPlace = kPlaces[translated[row.target].handler];
    }
  const TranslatedRows& rows = translated;
  goto* rows[s.microCounter].place;
  // clang-format off
#define K1804_HANDLER(x, y, z) \
  handler_##x##y##z: { \
    const TranslatedRow& row = rows[s.microCounter]; \
    if (!Step<0x##x##y##z>(row, s, R.data(), stack.data())) goto giveBack; \
    if constexpr (FixedNext(0x##x##y##z & 7u)) goto* row.nextPlace; \
    goto* rows[s.microCounter].place; \
  }
  K1804_EACH_HANDLER(K1804_HANDLER)
  // clang-format on
#undef K1804_LABEL
#undef K1804_HANDLER
giveBack:
  live = s;
  machine.RegisterFile = R;
  machine.AddressStack = stack;
}
#pragma GCC diagnostic pop

#endif

#undef K1804_EACH_HANDLER
#undef K1804_EACH_256
#undef K1804_EACH_16

// Translated cycles from the row at MicroCounter (which may be translated,
// in a state LiveOf takes), ended by one plain cycle.
CycleRun TranslatedRun(TranslatedRows& rows, Live s, const DecodedRows& decoded,
                       MachineState& machine, PathMarks& pathMarks, MicroprogramStore& store,
                       uint64_t maxCycles) {
  s.remaining = maxCycles - 1;
#ifdef K1804_HANDLERS_SWITCHED
  runTranslatedHandlers(rows, s, machine);
#else
  RunTranslatedHandlers(rows, s, machine);
#endif
  CycleRun run;
  run.cycles = maxCycles - 1 - s.remaining;
  // Stored back, the state is the plain cycle's but for the temporaries, which
  // the plain cycle of an in-table row all writes, and the fields.
  StoreLive(s, machine);
  const DecodedRow& row = decoded.rows[s.microCounter];
  cycle::Begin(machine, true);
  uint32_t marks = row.aluMarks;
  cycle::Finish<true>(machine, row.fields, machine.RegisterFile, machine.AddressStack, marks);
  ++run.cycles;
  run.lastAddress = static_cast<uint8_t>(s.microCounter);
  run.pastEnd = machine.MicroCounter > store.LastUsedAddress;
  cycle::TakeFields(machine, row.fields);
  store.EditRow = store.ControlStore[run.lastAddress];
  pathMarks.bits = marks;
  return run;
}

// The rows translated for the last batch on this thread, kept for the next
// with the same memory and bounds (the run control makes a batch of a few
// hundred cycles between two looks at the keyboard), with the rows decoded
// for the plain cycle.
struct Translation {
  DecodedRows decoded;
  uint16_t rows = 0;
  uint8_t lastUsed = 0, externalAddress = 0;
  bool made = false;
  uint32_t translatable = 0;
  TranslatedRows translated;
};
alignas(64) thread_local Translation lastTranslation;

Translation& TranslationOf(const MicroprogramStore& store, uint8_t externalAddress, uint16_t rows) {
  Translation& t = lastTranslation;
  if (t.made && t.rows == rows && t.lastUsed == store.LastUsedAddress &&
      t.externalAddress == externalAddress &&
      std::memcmp(&t.decoded.cells, &store.ControlStore, sizeof t.decoded.cells) == 0)
    return t;
  t.decoded = DecodedRowsOf(store.ControlStore);
  t.rows = rows;
  t.lastUsed = store.LastUsedAddress;
  t.externalAddress = externalAddress;
  t.made = true;
  const uint16_t inTables = static_cast<uint16_t>(~t.decoded.outsideTables);
  const uint32_t withinProgram = t.lastUsed >= 15 ? 0xFFFFu : (2u << t.lastUsed) - 1u;
  t.translatable = rows & inTables & withinProgram;
  for (unsigned a = 0; a < kAddresses; ++a)
    t.translated[a] = (inTables >> a) & 1u
                          ? Translate(t.decoded.rows[a].fields, a, externalAddress, t.translatable)
                          : TranslatedRow{};
  return t;
}

}  // namespace

CycleRun RunTranslatedCycles(MachineState& machine, PathMarks& pathMarks, MicroprogramStore& store,
                             uint64_t maxCycles, uint16_t rows) {
  Translation& translation = TranslationOf(store, machine.ExternalAddress, rows);
  const DecodedRows& decoded = translation.decoded;
  TranslatedRows& translated = translation.translated;
  const uint16_t inTables = static_cast<uint16_t>(~decoded.outsideTables);

  CycleRun run;
  while (run.cycles < maxCycles) {
    const unsigned address = machine.MicroCounter;
    if (address >= kAddresses || !((rows >> address) & 1u)) break;
    const uint64_t left = maxCycles - run.cycles;
    Live live;
    CycleRun part;
    if (!LiveOf(machine, live))  // a state only odd rows make: plain cycles until it is gone
      part = cycle::RunBatch<false, false>(decoded, machine, pathMarks, store, 1, rows);
    else if ((inTables >> address) & 1u)
      part = TranslatedRun(translated, live, decoded, machine, pathMarks, store, left);
    else  // the plain cycle, for as long as the rows are outside their tables
      part = cycle::RunBatch<false, false>(decoded, machine, pathMarks, store, left,
                                           static_cast<uint16_t>(rows & ~inTables));
    run.cycles += part.cycles;
    run.lastAddress = part.lastAddress;
    if (part.pastEnd) {
      run.pastEnd = true;
      break;
    }
  }
  return run;
}

}  // namespace k1804
