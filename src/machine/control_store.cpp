/*
 * Walks the microprogram memory in rising address order, so the highest non-zero row is the last
 * to write LastUsedAddress.
 */
#include "machine/control_store.h"

namespace k1804 {

bool FindLastUsedRow(MicroprogramStore& store) {
  bool found = false;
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

}  // namespace k1804
