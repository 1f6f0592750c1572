#pragma once
// Pictures of the screen: the text screen drawn with the 8x16 font, and PNG
// files of 16-colour images.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/framebuffer.h"
#include "platform/text_screen.h"

namespace k1804 {

constexpr int kTextImageWidth = kScreenColumns * 8;   // 640
constexpr int kTextImageHeight = kScreenRows * 16;    // 400

// The text screen as VGA colour numbers 0-15, row by row.
struct TextImage {
  std::array<uint8_t, kTextImageWidth * kTextImageHeight> pixels{};
  uint8_t at(int x, int y) const { return pixels[y * kTextImageWidth + x]; }
};

struct TextRenderOptions {
  bool drawCursor = true;      // the underline cursor, where the screen shows it
  bool blinkingVisible = true; // false: characters with the blink bit vanish
};

// Each cell's glyph from FontVGA16 in its foreground colour (attribute bits
// 0-3) over its background (bits 4-6; bit 7 is blink). A visible cursor is an
// underline on the two bottom lines of its cell in the cell's foreground.
void RenderTextScreen(const TextScreen& screen, TextImage& image,
                      const TextRenderOptions& options = {});

// Writes colour numbers 0-15 as a PNG with the VGA palette. On failure returns
// false with a message naming the path and the reason.
bool WritePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
              std::string& error);
bool WritePng(const std::string& path, const Framebuffer& frame, std::string& error);
bool WritePng(const std::string& path, const TextImage& image, std::string& error);
// The text screen drawn at 640x400 (no blinking, cursor as shown), as PNG.
bool WriteTextScreenPng(const std::string& path, const TextScreen& screen, std::string& error);

}  // namespace k1804
