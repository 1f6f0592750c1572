// The key-token parser of the script host, on any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "key_tokens_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k1804::fuzzing::CheckKeyTokens(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
