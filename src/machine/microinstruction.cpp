/*
 * Turns a row of 32 cells into the field values of a cycle, and a value back into cells.
 * DecodeMicroinstruction tests the row and picks one of two decoders: shifts and masks on a packed
 * 32-bit row, or weighted sums over the cells. For a row of zeros and ones both must give the same
 * MicroFields, so a change to one needs its match in the other.
 */
#include "machine/microinstruction.h"

#include <bit>
#include <cstring>

namespace k1804 {
namespace {

// Eight cells from cell first on, the first in the lowest byte.
uint64_t EightCells(const MicroWord& w, int first) {
  uint64_t cells;
  std::memcpy(&cells, w.data() + first, sizeof cells);
  return cells;
}

// Eight cells of 0 or 1 as eight bits, the first cell highest.
uint32_t PackEight(uint64_t cells) {
  // Each factor bit moves one cell's bit into the top byte, and no two partial products meet, so
  // nothing carries. With only the first cell set the result is 0x80, with only the eighth it is
  // 0x01.
  return static_cast<uint32_t>((cells * 0x8040201008040201ull) >> 56);
}

// A field of a row of zeros and ones held as 32 bits, cell 0 highest.
constexpr uint8_t BitsField(uint32_t bits, FieldLayout f) {
  return static_cast<uint8_t>((bits >> (kCellsPerWord - f.first - f.width)) &
                              ((1u << f.width) - 1));
}

MicroFields DecodeBits(uint32_t bits) {
  MicroFields f;
  f.BR = BitsField(bits, FieldBR);
  f.CA = BitsField(bits, FieldCA);
  f.M = static_cast<uint8_t>(2 * BitsField(bits, FieldM1) + BitsField(bits, FieldM0));
  f.ID = BitsField(bits, FieldID);
  f.IS = BitsField(bits, FieldIS);
  f.C0 = BitsField(bits, FieldC0);
  f.IF = BitsField(bits, FieldIF);
  f.A = BitsField(bits, FieldA);
  f.B = BitsField(bits, FieldB);
  f.D = BitsField(bits, FieldD);
  return f;
}

// Cells other than 0 and 1 come only from files: each counts with its value.
MicroFields DecodeCells(const MicroWord& w) {
  MicroFields f;
  f.BR = DecodeField(w, FieldBR);
  f.CA = DecodeField(w, FieldCA);
  f.M = static_cast<uint8_t>(2 * w[FieldM1.first] + w[FieldM0.first]);
  f.ID = DecodeField(w, FieldID);
  f.IS = DecodeField(w, FieldIS);
  f.C0 = DecodeField(w, FieldC0);
  f.IF = DecodeField(w, FieldIF);
  f.A = DecodeField(w, FieldA);
  f.B = DecodeField(w, FieldB);
  f.D = DecodeField(w, FieldD);
  return f;
}

}  // namespace

uint8_t DecodeField(const MicroWord& word, FieldLayout field) {
  unsigned sum = 0;
  // Weights halve from the first cell on: 1, 0, 1, 1 gives 8 + 2 + 1 = 11. A negative cell
  // subtracts and the cast wraps: -1, 0, 0, 0 gives 248.
  for (int i = 0; i < field.width; ++i)
    sum += static_cast<unsigned>(static_cast<int>(word[field.first + i]) *
                                 (1 << (field.width - 1 - i)));
  return static_cast<uint8_t>(sum);
}

void EncodeField(MicroWord& word, FieldLayout field, unsigned value) {
  for (int i = 0; i < field.width; ++i)
    word[field.first + i] = static_cast<int8_t>((value >> (field.width - 1 - i)) & 1u);
}

MicroFields DecodeMicroinstruction(const MicroWord& word) {
  const uint64_t cells[4] = {EightCells(word, 0), EightCells(word, 8), EightCells(word, 16),
                             EightCells(word, 24)};
  const bool zerosAndOnes = ((cells[0] | cells[1] | cells[2] | cells[3]) & 0xFEFEFEFEFEFEFEFEull) ==
                            0;
  // Only on a little-endian host does EightCells put the first cell in the lowest byte, the order
  // PackEight counts on.
  if (zerosAndOnes && std::endian::native == std::endian::little)
    return DecodeBits((PackEight(cells[0]) << 24) | (PackEight(cells[1]) << 16) |
                      (PackEight(cells[2]) << 8) | PackEight(cells[3]));
  return DecodeCells(word);
}

std::string ToBinaryText(int32_t value, int width) {
  std::string digits(32, '0');
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << i)) digits[31 - i] = '1';
  // width must lie in 0 to 32, or substr throws; value 5 with width 4 gives 0101.
  return digits.substr(32 - width);
}

}  // namespace k1804
