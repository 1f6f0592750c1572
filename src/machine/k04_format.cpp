/*
 * Writes control memory as decimal text and reads it back. Reading takes two steps: ParseK04
 * gathers numbers without touching any memory, then StoreK04Address narrows one address's share to
 * cells. A caller can thus check invalidNumber before storing.
 */
#include "machine/k04_format.h"

#include <algorithm>
#include <charconv>

namespace k1804 {
namespace {

constexpr unsigned char kEndOfFile = 26;
constexpr size_t kMaxNumbers = static_cast<size_t>(kAddresses) * kCellsPerWord;

// Character 26 is left out although it is below 32, so that skipping separators stops at it.
bool IsSeparator(unsigned char c) { return c <= 32 && c != kEndOfFile; }

// A whole number: an optional sign, then at least one decimal digit, in 32 bits.
bool ParseWholeNumber(std::string_view token, int32_t& value) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return false;
  int64_t magnitude = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // 2147483648 passes here because with a minus sign it is INT32_MIN; without one, the range
    // test below refuses it.
    if (magnitude > int64_t{1} << 31) return false;  // past any 32-bit value; stop growing
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

}  // namespace

std::string FormatK04(const MemoryWords& memory, int lastUsedAddress) {
  const int last = std::min(lastUsedAddress, kAddresses - 1);
  std::string out;
  if (last < 0) return out;
  out.reserve(static_cast<size_t>(last + 1) * kCellsPerWord * 3);
  char digits[4];
  for (int a = 0; a <= last; ++a) {
    for (int8_t cell : memory[a]) {
      // Through uint8_t a cell of -1 is written as 255, which K04Cell turns back into -1. Three
      // digits at most fit in the buffer.
      const auto [end, ec] = std::to_chars(digits, digits + sizeof digits,
                                           static_cast<uint8_t>(cell));
      (void)ec;
      out.append(digits, end);
      out += "\r\n";
    }
  }
  return out;
}

void StoreK04Address(MemoryWords& memory, int address, const std::vector<int32_t>& numbers,
                     size_t count) {
  count = std::min(count, numbers.size());
  for (int c = 0; c < kCellsPerWord; ++c) {
    const size_t index = static_cast<size_t>(address) * kCellsPerWord + c;
    // With address 1 and count 40, cells 0 to 7 take numbers 32 to 39 and the rest become 0.
    memory[address][c] = index < count ? K04Cell(numbers[index]) : int8_t{0};
  }
}

K04Numbers ParseK04(std::string_view bytes) {
  K04Numbers result;
  size_t pos = 0;
  auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Reading stops at 512 numbers, so a bad token after them does not set invalidNumber.
  while (result.numbers.size() < kMaxNumbers) {
    while (pos < bytes.size() && IsSeparator(at(pos))) ++pos;
    if (pos == bytes.size() || at(pos) == kEndOfFile) break;
    // Character 26 also ends a token: a 1 directly before it is still kept.
    const size_t start = pos;
    while (pos < bytes.size() && at(pos) > 32) ++pos;
    int32_t value = 0;
    if (!ParseWholeNumber(bytes.substr(start, pos - start), value)) {
      result.invalidNumber = true;
      break;
    }
    result.numbers.push_back(value);
  }
  return result;
}

}  // namespace k1804
