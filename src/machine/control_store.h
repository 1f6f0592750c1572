#pragma once
// The microprogram memory.
#include <array>
#include <cstdint>

#include "machine/microinstruction.h"

namespace k1804 {

constexpr int kAddresses = 16;

using MemoryWords = std::array<MicroWord, kAddresses>;
using RowMarks = std::array<bool, kAddresses>;

// The memory together with the working row and its bookkeeping.
struct MicroprogramStore {
  MemoryWords ControlStore{};
  MicroWord EditRow{};
  RowMarks RowStoredMarks{};
  uint8_t LastUsedAddress = 0;
};

// Scans ControlStore for the last row with a non-zero cell; on success sets
// LastUsedAddress and returns true, else leaves it and returns false.
bool FindLastUsedRow(MicroprogramStore& store);

}  // namespace k1804
