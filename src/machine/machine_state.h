#pragma once
// Everything the simulated processor remembers, and the paths of the last cycle.
#include <array>
#include <cstdint>
#include <string_view>

#include "machine/microinstruction.h"

namespace k1804 {

enum PathMark : int {
  MarkOperandD,
  MarkOperandA,
  MarkOperandZero,
  MarkOperandB,
  MarkOperandQ,
  MarkQLoad,
  MarkYFromA,
  MarkYFromF,
  MarkQShift,
  MarkQShiftRight,
  MarkRegShift,
  MarkRegShiftRight,
  MarkRegWrite,
  MarkNextFromCounter,
  MarkNextFromStack,
  MarkNextFromBR,
  MarkNextFromExternal,
  MarkStackPush,
  MarkRegWriteAddress,
  kPathMarkCount
};

// Names in table order, as the batch output prints them.
extern const std::array<const char*, kPathMarkCount> kPathMarkNames;

constexpr uint32_t MarkBit(PathMark m) { return 1u << m; }
constexpr uint32_t kAllPathMarks = (1u << kPathMarkCount) - 1;

// The marks as one bit each (bit n for mark n), so that a cycle sets them with
// a few ORs of table entries and clears them with one store.
struct PathMarks {
  uint32_t bits = 0;

  class Reference {
   public:
    Reference(uint32_t& bits, PathMark m) : bits_(bits), bit_(MarkBit(m)) {}
    Reference& operator=(bool on) {
      bits_ = on ? bits_ | bit_ : bits_ & ~bit_;
      return *this;
    }
    operator bool() const { return (bits_ & bit_) != 0; }

   private:
    uint32_t& bits_;
    uint32_t bit_;
  };
  Reference operator[](PathMark m) { return Reference(bits, m); }
  bool operator[](PathMark m) const { return (bits & MarkBit(m)) != 0; }
};

inline void ClearPathMarks(PathMarks& marks) { marks.bits = 0; }

// Indices of StatusLatch, which is stored in the order Z, F3, OVR, CY.
enum LatchIndex : int { LatchZ = 0, LatchF3 = 1, LatchOVR = 2, LatchCY = 3 };

using RegisterFileCells = std::array<uint8_t, 16>;
using AddressStackCells = std::array<uint8_t, 5>;

// Every part of the state that is one number (or four, for the latch), that
// is all but the register file and the stack, which fields index: a batch of
// cycles keeps these in registers.
struct MachineScalars {
  // ALU slice
  uint8_t Q = 0;
  uint8_t A = 0, B = 0, D = 0;
  uint8_t IS = 0, IF = 0, ID = 0;
  uint8_t C0 = 0;
  uint8_t M = 0;
  uint8_t APort = 0, BPort = 0;
  uint8_t OperandR = 0, OperandS = 0;
  uint8_t F = 0;
  uint8_t WriteBackValue = 0;
  uint8_t Y = 0;
  uint8_t YLatch = 0;
  uint8_t CY = 0, Z = 0, F3 = 0, OVR = 0;
  std::array<uint8_t, 4> StatusLatch{};  // Z, F3, OVR, CY
  uint8_t PR0 = 0, PR3 = 0, PQ0 = 0, PQ3 = 0;
  // sequencer
  uint8_t BR = 0;
  uint8_t CA = 0;
  uint8_t MicroCounter = 0;
  uint8_t StackPointer = 3;
  uint8_t ExternalAddress = 0;  // what the switches of the external address give
  uint8_t RunStartAddress = 0;
  uint8_t StopAddress = 0;
};

// The fields the last microinstruction fetched left in the state.
inline MicroFields FieldsOf(const MachineScalars& m) {
  return {m.A, m.B, m.D, m.IS, m.IF, m.ID, m.C0, m.M, m.BR, m.CA};
}

struct MachineState : MachineScalars {
  RegisterFileCells RegisterFile{};  // ALU slice
  AddressStackCells AddressStack{};  // sequencer
};

// The state a cycle leaves, as one list: what the trace of `k1804 run` shows
// (in its order, after "next"), what the data reset clears, and what the fuzz
// oracle compares with the trace.
enum class StateFieldKind : uint8_t {
  Byte,          // one of the uint8_t members, through byte
  RegisterFile,  // the 16 registers
  StatusLatch,   // Z, F3, OVR, CY
  AddressStack,  // the five slots
  PathMarks,     // the names of the marks set, kept apart in PathMarks
};
struct StateField {
  std::string_view name;
  StateFieldKind kind;
  uint8_t MachineState::*byte;  // for Byte
  // To 0. The data reset also sets StackPointer to 3 and the path marks as
  // the external address makes them.
  bool clearedByDataReset;
};
// The list itself, in trace order: each entry is one of
//   BYTE(member, cleared)  REGISTERS(R, cleared)  LATCH(StatusLatch, cleared)
//   STACK(AddressStack, cleared)  MARKS(PathMarks, cleared)
// so that the trace writer can spell every field out as plain code.
// clang-format off
#define K1804_STATE_FIELDS(BYTE, REGISTERS, LATCH, STACK, MARKS) \
  REGISTERS(R, true)                                             \
  BYTE(Q, true)                                                  \
  BYTE(Y, true)                                                  \
  BYTE(YLatch, true)                                             \
  BYTE(F, true)                                                  \
  BYTE(WriteBackValue, true)                                     \
  BYTE(APort, true)                                              \
  BYTE(BPort, true)                                              \
  BYTE(OperandR, true)                                           \
  BYTE(OperandS, true)                                           \
  BYTE(A, true)                                                  \
  BYTE(B, true)                                                  \
  BYTE(D, true)                                                  \
  BYTE(IS, false)                                                \
  BYTE(IF, false)                                                \
  BYTE(ID, false)                                                \
  BYTE(M, false)                                                 \
  BYTE(C0, true)                                                 \
  BYTE(BR, true)                                                 \
  BYTE(CA, false)                                                \
  BYTE(CY, true)                                                 \
  BYTE(OVR, true)                                                \
  BYTE(F3, true)                                                 \
  BYTE(Z, true)                                                  \
  LATCH(StatusLatch, true)                                       \
  BYTE(PR0, true)                                                \
  BYTE(PR3, true)                                                \
  BYTE(PQ0, true)                                                \
  BYTE(PQ3, true)                                                \
  BYTE(StackPointer, false)                                      \
  STACK(AddressStack, true)                                      \
  MARKS(PathMarks, false)
// clang-format on

#define K1804_BYTE_FIELD(member, cleared) \
  {#member, StateFieldKind::Byte, &MachineState::member, cleared},
#define K1804_REGISTERS_FIELD(name, cleared) \
  {#name, StateFieldKind::RegisterFile, nullptr, cleared},
#define K1804_LATCH_FIELD(name, cleared) {#name, StateFieldKind::StatusLatch, nullptr, cleared},
#define K1804_STACK_FIELD(name, cleared) {#name, StateFieldKind::AddressStack, nullptr, cleared},
#define K1804_MARKS_FIELD(name, cleared) {#name, StateFieldKind::PathMarks, nullptr, cleared},
inline constexpr auto kStateFields = std::to_array<StateField>(
    {K1804_STATE_FIELDS(K1804_BYTE_FIELD, K1804_REGISTERS_FIELD, K1804_LATCH_FIELD,
                        K1804_STACK_FIELD, K1804_MARKS_FIELD)});
#undef K1804_BYTE_FIELD
#undef K1804_REGISTERS_FIELD
#undef K1804_LATCH_FIELD
#undef K1804_STACK_FIELD
#undef K1804_MARKS_FIELD

}  // namespace k1804
