/*
 * Reads fields out of microinstruction words, finds the last row in use and writes numbers as
 * binary text.
 */
#include "simulator/control_store.h"

namespace k1804 {

uint8_t DecodeField(const MicroWord& word, FieldLayout field) {
  uint8_t value = 0;
  for (int i = 0; i < field.width; ++i)
    value = static_cast<uint8_t>(value + word[field.first + i] * (1 << (field.width - 1 - i)));
  return value;
}

bool FindLastUsedRow(MicroprogramStore& store) {
  bool found = false;
  // Goes through all rows upwards, so a later used row replaces an earlier one and gaps between
  // rows do not matter.
  for (int a = 0; a < kAddresses; ++a) {
    for (int8_t cell : store.ControlStore[a]) {
      if (cell != 0) {
        store.LastUsedAddress = static_cast<uint8_t>(a);
        found = true;
        break;
      }
    }
  }
  return found;
}

std::string ToBinaryText(int32_t value, int width) {
  std::string digits(32, '0');
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << i)) digits[31 - i] = '1';
  // Width must be 0 to 32.
  return digits.substr(32 - width);
}

}  // namespace k1804
