#pragma once
// The colors and frames every pop-up window of the dialogs uses.
#include <cstdint>

namespace k1804 {

constexpr uint8_t kTitleAttribute = 0x0E;  // yellow on black
constexpr uint8_t kFrameAttribute = 0x0F;  // white on black
constexpr uint8_t kSingleFrame = 1;
constexpr uint8_t kDoubleFrame = 2;

}  // namespace k1804
