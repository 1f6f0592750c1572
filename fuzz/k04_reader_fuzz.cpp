// The k04 reader: ParseK04 and the interactive load behind Open, on any bytes.
#include <cstddef>
#include <cstdint>

#include "k04_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k1804::fuzzing::CheckK04Input(data, size);
  return 0;
}
