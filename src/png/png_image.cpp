/*
 * Turns pictures held as VGA color numbers into 16-color PNG files. The other functions end in the
 * span overload, which checks the pixels, encodes them in memory with libpng and only then passes
 * the bytes to WriteFileSafely. On failure error holds the path and a reason; on success it is
 * left as it was.
 */
#include "png/png_image.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "file_services/file_system.h"
#include "platform/framebuffer.h"

namespace k1804 {

bool WritePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height,
              std::string& error) {
  // The signs are tested first because a negative value would turn huge as size_t. A 640x480
  // picture needs 307200 pixels; extra ones are ignored.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) {
    error = path + ": image size does not match its pixels";
    return false;
  }
  // Red, green, blue per entry: color 6, 0xAA5500, becomes AA 55 00 at offsets 18 to 20.
  std::array<png_byte, size_t{16} * 3> colorMap{};
  for (size_t i = 0; i < kVgaPalette.size(); ++i) {
    colorMap[i * 3] = static_cast<png_byte>(kVgaPalette[i] >> 16);
    colorMap[i * 3 + 1] = static_cast<png_byte>(kVgaPalette[i] >> 8);
    colorMap[i * 3 + 2] = static_cast<png_byte>(kVgaPalette[i]);
  }
  // A larger number would index past the 16 map entries.
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    if (pixels[i] > 15) {
      error = path + ": pixel color outside 0-15";
      return false;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  // Encoded in memory first, so that the file is written in one piece by the
  // safe writer and a failure of either leaves what is at path alone.
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call fills the string. The
  // row stride is width, one byte per pixel.
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width,
                                           colorMap.data()) != 0;
  std::string bytes(encoded ? size : 0, '\0');
  if (encoded)
    encoded = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), width,
                                        colorMap.data()) != 0;
  const std::string pngMessage = image.message;
  png_image_free(&image);
  if (!encoded) {
    error = path + ": " + pngMessage;
    return false;
  }
  bytes.resize(size);
  // The user named the file: a device or a pipe there is written into.
  if (const int failure = WriteFileSafely(path, bytes, {.intoSpecialFile = true}).code) {
    error = path + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Framebuffer& frame, std::string& error) {
  return WritePng(path, frame.pixels, kGraphicsWidth, kGraphicsHeight, error);
}

bool WritePng(const std::string& path, const TextImage& image, std::string& error) {
  return WritePng(path, image.pixels, kTextImageWidth, kTextImageHeight, error);
}

bool WriteTextScreenPng(const std::string& path, const TextScreen& screen, std::string& error) {
  // On the heap because the pixels take 256000 bytes.
  auto image = std::make_unique<TextImage>();
  RenderTextScreen(screen, *image, {.drawCursor = true, .blinkingVisible = true});
  return WritePng(path, *image, error);
}

}  // namespace k1804
