#pragma once
// PNG files of 16-color images: the graphics screen and the text screen.
#include <cstdint>
#include <span>
#include <string>

#include "platform/framebuffer.h"
#include "platform/text_image.h"
#include "platform/text_screen.h"

namespace k1804 {

// Writes color numbers 0-15 as a PNG with the VGA palette. On failure returns
// false with a message naming the path and the reason.
bool WritePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
              std::string& error);
bool WritePng(const std::string& path, const Framebuffer& frame, std::string& error);
bool WritePng(const std::string& path, const TextImage& image, std::string& error);
// The text screen drawn at 640x400 (no blinking, cursor as shown), as PNG.
bool WriteTextScreenPng(const std::string& path, const TextScreen& screen, std::string& error);

}  // namespace k1804
