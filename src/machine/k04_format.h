#pragma once
// The k04 text format: one bit cell per line, 32 lines per address, CRLF.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/control_store.h"

namespace k1804 {

// The bytes of a file holding addresses 0 to lastUsedAddress.
std::string FormatK04(const MemoryWords& memory, int lastUsedAddress);

struct K04Numbers {
  // The numbers read, in order, at most 16 addresses' worth (512); the rest of
  // a longer file is ignored.
  std::vector<int32_t> numbers;
  // A token that is not a whole number in the 32-bit range was met after the
  // numbers above.
  bool invalidNumber = false;
};

// Reads whitespace-separated whole numbers ("+" or "-" allowed) until the end,
// a character 26, or an invalid token.
K04Numbers ParseK04(std::string_view bytes);

// The cell a number of a k04 file becomes: its low eight bits, as a signed byte.
constexpr int8_t K04Cell(int32_t number) {
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(number) & 0xFF));
}

// Fills the 32 cells of address from numbers[address * 32 ...], cells past
// the first count numbers with 0.
void StoreK04Address(MemoryWords& memory, int address, const std::vector<int32_t>& numbers,
                     size_t count);

}  // namespace k1804
