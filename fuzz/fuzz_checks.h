#pragma once
// A broken invariant ends the process with its description, which libFuzzer
// reports as a crash with the input that caused it.
#include <cstdio>
#include <cstdlib>

namespace k1804::fuzzing {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Require(bool condition, const char* what) {
  if (!condition) Fail(what);
}

}  // namespace k1804::fuzzing
