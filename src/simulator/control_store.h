#pragma once
// The microprogram memory and the microinstruction format.
#include <array>
#include <cstdint>
#include <string>

namespace k1804 {

constexpr int kCellsPerWord = 32;
constexpr int kAddresses = 16;

// 32 bit cells, one signed byte each (normally 0 or 1); cell 0 is the leftmost
// on screen and the most significant bit of BR.
using MicroWord = std::array<int8_t, kCellsPerWord>;
using MemoryWords = std::array<MicroWord, kAddresses>;
using RowMarks = std::array<bool, kAddresses>;

// The memory together with the working row and its bookkeeping.
struct MicroprogramStore {
  MemoryWords ControlStore{};
  MicroWord EditRow{};
  RowMarks RowStoredMarks{};
  uint8_t LastUsedAddress = 0;
};

// First cell and width of each field.
struct FieldLayout {
  int first;
  int width;
};
constexpr FieldLayout FieldBR{0, 4}, FieldCA{4, 4}, FieldM1{8, 1}, FieldID{9, 3},
    FieldM0{12, 1}, FieldIS{13, 3}, FieldC0{16, 1}, FieldIF{17, 3}, FieldA{20, 4},
    FieldB{24, 4}, FieldD{28, 4};

// The field's value: its cells (signed bytes) times their weights, kept in 8 bits.
uint8_t DecodeField(const MicroWord& word, FieldLayout field);

// Scans ControlStore for the last row with a non-zero cell; on success sets
// LastUsedAddress and returns true, else leaves it and returns false.
bool FindLastUsedRow(MicroprogramStore& store);

// The last width of the 32 binary digits of value.
std::string ToBinaryText(int32_t value, int width);

// Screen column offset from GridLeft of cell k: 2 + k + k div 4.
constexpr int CellOffset(int cell) { return 2 + cell + cell / 4; }

}  // namespace k1804
