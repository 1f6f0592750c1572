#pragma once
// Everything the simulated processor remembers, and the paths of the last cycle.
#include <array>
#include <cstdint>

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

struct PathMarks {
  std::array<bool, kPathMarkCount> set{};
  bool& operator[](PathMark m) { return set[m]; }
  bool operator[](PathMark m) const { return set[m]; }
};

inline void ClearPathMarks(PathMarks& marks) { marks.set.fill(false); }

// Indices of StatusLatch, which is stored in the order Z, F3, OVR, CY.
enum LatchIndex : int { LatchZ = 0, LatchF3 = 1, LatchOVR = 2, LatchCY = 3 };

struct MachineState {
  // ALU slice
  std::array<uint8_t, 16> RegisterFile{};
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
  std::array<uint8_t, 5> AddressStack{};
  uint8_t StackPointer = 3;
  uint8_t ExternalAddress = 0;  // what the switches of the external address give
  uint8_t RunStartAddress = 0;
  uint8_t StopAddress = 0;
};

}  // namespace k1804
