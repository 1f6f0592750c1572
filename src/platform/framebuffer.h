#pragma once
// The 640x480 16-colour graphics screen as pixels in memory.
#include <array>
#include <cstdint>

namespace k1804 {

constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 480;

class Framebuffer {
 public:
  // Colour numbers 0-15 of the VGA palette, row by row.
  std::array<uint8_t, kGraphicsWidth * kGraphicsHeight> pixels{};

  uint8_t at(int x, int y) const { return pixels[y * kGraphicsWidth + x]; }
  void set(int x, int y, uint8_t colour) { pixels[y * kGraphicsWidth + x] = colour; }
};

// The VGA palette as 0xRRGGBB.
constexpr std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace k1804
