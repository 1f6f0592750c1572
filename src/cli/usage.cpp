/*
 * Builds the version line from a fixed prefix and K1804_VERSION.
 */
#include "cli/usage.h"

namespace k1804 {

std::string VersionLine() { return std::string("k1804 ") + K1804_VERSION; }

}  // namespace k1804
