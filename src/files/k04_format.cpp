#include "files/k04_format.h"

namespace k1804 {

// Not built yet.
std::string FormatK04(const MemoryWords&, int) { return {}; }
K04Numbers ParseK04(std::string_view) { return {}; }

}  // namespace k1804
