// The whole program on random keys, in a scratch directory of k04 files, with
// its invariants checked at every key it waits for.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "program_session.h"

namespace {
std::unique_ptr<k1804::fuzzing::Sandbox> sandbox;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sandbox = std::make_unique<k1804::fuzzing::Sandbox>();
  std::atexit([] { sandbox.reset(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k1804::fuzzing::RunCheckedSession(*sandbox, data, size);
  return 0;
}
