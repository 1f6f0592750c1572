#pragma once
// The microinstruction format: 32 cells and the fields they make, with the one
// decoder and encoder that the cycle, the listing, the tests and the
// benchmarks share.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace k1804 {

constexpr int kCellsPerWord = 32;

// 32 bit cells, one signed byte each (normally 0 or 1); cell 0 is the leftmost
// on screen and the most significant bit of BR.
using MicroWord = std::array<int8_t, kCellsPerWord>;

// First cell and width of each field.
struct FieldLayout {
  int first;
  int width;
};
constexpr FieldLayout FieldBR{0, 4}, FieldCA{4, 4}, FieldM1{8, 1}, FieldID{9, 3}, FieldM0{12, 1},
    FieldIS{13, 3}, FieldC0{16, 1}, FieldIF{17, 3}, FieldA{20, 4}, FieldB{24, 4}, FieldD{28, 4};

// The fields in cell order, with their names.
struct NamedField {
  std::string_view name;
  FieldLayout layout;
};
constexpr std::array<NamedField, 11> kFields = {{{"BR", FieldBR},
                                                 {"CA", FieldCA},
                                                 {"M1", FieldM1},
                                                 {"ID", FieldID},
                                                 {"M0", FieldM0},
                                                 {"IS", FieldIS},
                                                 {"C0", FieldC0},
                                                 {"IF", FieldIF},
                                                 {"A", FieldA},
                                                 {"B", FieldB},
                                                 {"D", FieldD}}};

// The field's value: its cells (signed bytes) times their weights, kept in 8 bits.
uint8_t DecodeField(const MicroWord& word, FieldLayout field);
// Writes the low field.width bits of value into the field's cells as 0 and 1.
void EncodeField(MicroWord& word, FieldLayout field, unsigned value);

// What the cycle takes from a microinstruction. A to M in this order, one
// byte each, so that the fetch may copy them in one move.
struct MicroFields {
  uint8_t A, B, D, IS, IF, ID, C0, M;
  uint8_t BR, CA;
};

// The fields of word; M is 2 * M1 + M0.
MicroFields DecodeMicroinstruction(const MicroWord& word);

// The last width of the 32 binary digits of value.
std::string ToBinaryText(int32_t value, int width);

}  // namespace k1804
