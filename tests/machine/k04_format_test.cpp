/*
 * Checks the text form of a microprogram memory in both directions. FormatK04 writes one decimal
 * number per cell, address by address, and ParseK04 turns text back into a flat list of numbers
 * and a flag for an invalid token. The round trips at the end join the two: position i in the list
 * is cell i % 32 of address i / 32.
 */
#include "machine/k04_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k1804 {
namespace {

// Ends the last value with CR LF as well, since the writer leaves no line unterminated.
std::string Lines(const std::vector<std::string>& values) {
  std::string s;
  for (const auto& v : values) s += v + "\r\n";
  return s;
}

// --- writer ---

TEST(K04Writer, OneAddressIsThirtyTwoCrLfLines) {
  MemoryWords memory{};
  memory[0][0] = 1;
  std::vector<std::string> expected(32, "0");
  expected[0] = "1";
  const std::string bytes = FormatK04(memory, 0);
  EXPECT_EQ(bytes, Lines(expected));
  // Each one-digit line takes three bytes, so one address is 32 * 3 = 96 bytes.
  EXPECT_EQ(bytes.size(), 96u);
}

TEST(K04Writer, WritesAddressesUpToTheLastUsedOneInCellOrder) {
  MemoryWords memory{};
  memory[1][31] = 1;
  memory[1][30] = 1;
  memory[2][5] = 1;  // beyond the last used address given: not written
  const std::string bytes = FormatK04(memory, 1);
  ASSERT_EQ(bytes.size(), 192u);
  // The second address starts at byte 96, and 29 * 3 bytes further on come its last three cells,
  // 29 to 31.
  EXPECT_EQ(bytes.substr(96 + 29 * 3), "0\r\n1\r\n1\r\n");
  EXPECT_EQ(bytes.substr(0, 96), Lines(std::vector<std::string>(32, "0")));
}

TEST(K04Writer, SixteenAddressesMake1536Bytes) {
  MemoryWords memory{};
  memory[15][31] = 1;
  const std::string bytes = FormatK04(memory, 15);
  EXPECT_EQ(bytes.size(), 1536u);
  EXPECT_EQ(bytes.substr(1533), "1\r\n");
}

TEST(K04Writer, OtherCellValuesAreWrittenUnsigned) {
  MemoryWords memory{};
  memory[0][0] = 2;
  memory[0][1] = -1;
  memory[0][2] = -128;
  memory[0][3] = 127;
  const std::string bytes = FormatK04(memory, 0);
  EXPECT_EQ(bytes.substr(0, 18), "2\r\n255\r\n128\r\n127\r\n");
  // Values outside 0 and 1 make lines longer: 255, 128 and 127 each add two digits to the usual 96
  // bytes, so offsets cannot be computed from the cell number alone.
  EXPECT_EQ(bytes.size(), 96u + 2 + 2 + 2);
}

// --- reader ---

std::vector<int32_t> Seq(std::initializer_list<int32_t> v) { return v; }

// The numbers are those read before the end or before the first invalid token; an invalid token
// does not discard them.
struct ReadCase {
  const char* what;
  std::string bytes;
  std::vector<int32_t> numbers;
  bool invalid;
};

class K04Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(K04Reader, ReadsWholeNumbers) {
  const ReadCase& c = GetParam();
  const K04Numbers read = ParseK04(c.bytes);
  EXPECT_EQ(read.numbers, c.numbers) << c.what;
  EXPECT_EQ(read.invalidNumber, c.invalid) << c.what;
}

// Control characters and blanks separate tokens, except character 26, which ends the input. An
// invalid token stops the reading, so in "1 0 1a 1" the final 1 is not returned. The string with a
// zero byte needs its length of 9, since it would otherwise end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Tokens, K04Reader,
    ::testing::Values(
        ReadCase{"empty file", "", {}, false},
        ReadCase{"blanks and line ends only", " \r\n\t\n  \r\n", {}, false},
        ReadCase{"crlf lines", "1\r\n0\r\n1\r\n", Seq({1, 0, 1}), false},
        ReadCase{"line feeds alone", "1\n0\n", Seq({1, 0}), false},
        ReadCase{"blanks and tabs on one line", "1 0\t1  \t 0", Seq({1, 0, 1, 0}), false},
        ReadCase{"blank lines between", "1\r\n\r\n\r\n0\r\n", Seq({1, 0}), false},
        ReadCase{"other control characters separate",
                 std::string("1\0"
                             "0\x01"
                             "1\x0c"
                             "0\x1f"
                             "1",
                             9),
                 Seq({1, 0, 1, 0, 1}), false},
        ReadCase{"leading zero and plus sign", "01 +1 -0 007", Seq({1, 1, 0, 7}), false},
        ReadCase{"value 2 kept as 2", "2", Seq({2}), false},
        ReadCase{"minus sign", "-1 -128", Seq({-1, -128}), false},
        ReadCase{"32-bit extremes", "2147483647 -2147483648", Seq({2147483647, INT32_MIN}), false},
        ReadCase{"many leading zeros", "0000000000000000000001", Seq({1}), false},
        ReadCase{"above 32 bits", "1 2147483648", Seq({1}), true},
        ReadCase{"below 32 bits", "-2147483649", {}, true},
        ReadCase{"far above 32 bits", "99999999999999999999999", {}, true},
        ReadCase{"char 26 ends the file",
                 "1 0\x1a"
                 "1 1",
                 Seq({1, 0}), false},
        ReadCase{"char 26 ends a token",
                 "1\x1a"
                 "5",
                 Seq({1}), false},
        ReadCase{"char 26 before an invalid token", "1 \x1a x", Seq({1}), false},
        ReadCase{"a letter", "1 0 1a 1", Seq({1, 0}), true},
        ReadCase{"a letter alone", "x", {}, true},
        ReadCase{"a decimal point", "1 1.0", Seq({1}), true},
        ReadCase{"a sign alone", "1 + 1", Seq({1}), true},
        ReadCase{"a sign after digits", "1-", {}, true}, ReadCase{"two signs", "+-1", {}, true},
        ReadCase{"a byte above 127", "1 \xb0", Seq({1}), true},
        ReadCase{"char 127", "1\x7f", {}, true}));

// Forty is not a multiple of 32, which shows that the reader does not insist on whole addresses.
TEST(K04ReaderLimits, FortyNumbersAreKeptInOrder) {
  std::string bytes;
  std::vector<int32_t> expected;
  for (int i = 0; i < 40; ++i) {
    bytes += std::to_string(i % 2) + "\r\n";
    expected.push_back(i % 2);
  }
  EXPECT_EQ(ParseK04(bytes).numbers, expected);
}

// Reading stops at 16 * 32 = 512 numbers, so neither the remaining numbers nor the trailing word
// can raise the invalid flag.
TEST(K04ReaderLimits, NumbersBeyond512AreIgnored) {
  std::string bytes;
  for (int i = 0; i < 600; ++i) bytes += std::to_string(i) + " ";
  const K04Numbers read = ParseK04(bytes + "junk");
  ASSERT_EQ(read.numbers.size(), 512u);
  EXPECT_EQ(read.numbers.back(), 511);
  EXPECT_FALSE(read.invalidNumber);
}

// The limit is checked before the next token is judged: the x directly after number 512 goes
// unreported.
TEST(K04ReaderLimits, InvalidTokenRightAfter512NumbersIsIgnored) {
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes += "1\n";
  const K04Numbers read = ParseK04(bytes + "x\n");
  EXPECT_EQ(read.numbers.size(), 512u);
  EXPECT_FALSE(read.invalidNumber);
}

TEST(K04RoundTrip, WriterOutputReadsBackAsTheSameCells) {
  MemoryWords memory{};
  for (int a = 0; a < 16; ++a)
    for (int c = 0; c < 32; ++c) memory[a][c] = static_cast<int8_t>((a * 7 + c * 3) % 5 == 0);
  // A value of 2 makes sure that the round trip keeps the number itself and does not reduce it to
  // 0 or 1.
  memory[4][4] = 2;
  const K04Numbers read = ParseK04(FormatK04(memory, 15));
  ASSERT_EQ(read.numbers.size(), 512u);
  for (int i = 0; i < 512; ++i) EXPECT_EQ(read.numbers[i], memory[i / 32][i % 32]) << i;
}

TEST(K04RoundTrip, LooseSpellingReadsAsTheWritersBytes) {
  MemoryWords memory{};
  memory[0][0] = 1;
  memory[0][31] = 1;
  std::string loose = "+1 0 0 0\t0 0 0 0\n\n";
  // The first eight numbers are already in place, so these 23 fill cells 8 to 30 and the 01 that
  // follows is cell 31. Character 26 hides the rest.
  for (int i = 8; i < 31; ++i) loose += "00 ";
  loose +=
      "01\x1a"
      "garbage";
  EXPECT_EQ(ParseK04(loose).numbers, ParseK04(FormatK04(memory, 0)).numbers);
}

}  // namespace
}  // namespace k1804
