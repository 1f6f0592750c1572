/*
 * Checks the word format of a microinstruction: the fields in kFields cover its cells without gap
 * or overlap, each value survives encoding and decoding, and DecodeMicroinstruction also takes
 * cells that are not bits.
 */
#include "machine/microinstruction.h"

#include <gtest/gtest.h>

namespace k1804 {
namespace {

TEST(MicroinstructionFormat, FieldsTileTheWordInCellOrder) {
  int next = 0;
  for (const NamedField& f : kFields) {
    EXPECT_EQ(f.layout.first, next) << f.name;
    EXPECT_GT(f.layout.width, 0) << f.name;
    // The next field must start where this one ends, so a gap or an overlap fails at the field
    // after it, and a wrong total fails after the loop.
    next = f.layout.first + f.layout.width;
  }
  EXPECT_EQ(next, kCellsPerWord);
}

TEST(MicroinstructionFormat, EachFieldDecodesWhatItEncodesAndTouchesNoOtherCell) {
  for (const NamedField& f : kFields) {
    for (unsigned value = 0; value < (1u << f.layout.width); ++value) {
      MicroWord word;
      // 7 is neither 0 nor 1, so a cell that EncodeField left alone can be told from one it wrote.
      word.fill(7);  // no field's cell
      EncodeField(word, f.layout, value);
      EXPECT_EQ(DecodeField(word, f.layout), value) << f.name;
      for (int c = 0; c < kCellsPerWord; ++c) {
        const bool inside = c >= f.layout.first && c < f.layout.first + f.layout.width;
        if (inside)
          EXPECT_TRUE(word[c] == 0 || word[c] == 1) << f.name << " cell " << c;
        else
          EXPECT_EQ(word[c], 7) << f.name << " cell " << c;
      }
    }
  }
}

// The fast decoding of rows of zeros and ones and the weighted sums of any
// other row give the same fields.
TEST(MicroinstructionFormat, DecodingOfBitsAndOfOtherCellsAgree) {
  MicroWord bits{};
  EncodeField(bits, FieldBR, 0xA);
  EncodeField(bits, FieldCA, 0x5);
  // M is split over two fields: M1 = 1 and M0 = 0 decode to M = 2*1 + 0 = 2.
  EncodeField(bits, FieldM1, 1);
  EncodeField(bits, FieldID, 6);
  EncodeField(bits, FieldM0, 0);
  EncodeField(bits, FieldIS, 3);
  EncodeField(bits, FieldC0, 1);
  EncodeField(bits, FieldIF, 2);
  EncodeField(bits, FieldA, 9);
  EncodeField(bits, FieldB, 12);
  EncodeField(bits, FieldD, 15);
  const MicroFields f = DecodeMicroinstruction(bits);
  EXPECT_EQ(f.BR, 0xA);
  EXPECT_EQ(f.CA, 0x5);
  EXPECT_EQ(f.M, 2);
  EXPECT_EQ(f.ID, 6);
  EXPECT_EQ(f.IS, 3);
  EXPECT_EQ(f.C0, 1);
  EXPECT_EQ(f.IF, 2);
  EXPECT_EQ(f.A, 9);
  EXPECT_EQ(f.B, 12);
  EXPECT_EQ(f.D, 15);

  // One cell changes in each of two fields, so BR and D must decode as before.
  MicroWord odd = bits;
  odd[FieldA.first] = 2;    // A = 2*8 + 0*4 + 0*2 + 1 = 17
  odd[FieldM0.first] = -1;  // M = 2*1 - 1 = 1
  const MicroFields g = DecodeMicroinstruction(odd);
  EXPECT_EQ(g.A, 17);
  EXPECT_EQ(g.M, 1);
  EXPECT_EQ(g.BR, f.BR);
  EXPECT_EQ(g.D, f.D);
}

}  // namespace
}  // namespace k1804
