// The owners of C resources free them when a throw passes by: a closed file
// descriptor shows it for the C stream; for chafa's objects and GLib's string
// the sanitizer build's leak check is the judge.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "hosts/terminal/chafa_owners.h"
#include "file_services/c_file.h"

namespace k1804 {
namespace {

TEST(ResourceOwners, AThrowClosesTheCStream) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("k1804-owner-" + std::to_string(getpid()));
  int fd = -1;
  EXPECT_THROW(
      {
        const CFile file(std::fopen(path.c_str(), "wb"));
        ASSERT_TRUE(file);
        fd = fileno(file.get());
        ASSERT_NE(fcntl(fd, F_GETFD), -1);
        throw std::runtime_error("while the picture is written");
      },
      std::runtime_error);
  std::filesystem::remove(path);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// Puts a small picture together with every owner holding its object, then throws.
void PrintPictureThenThrow(std::string& printedText) {
  const ChafaConfigOwner config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), 4, 2);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  const ChafaCanvasOwner canvas(chafa_canvas_new(config.get()));
  const unsigned char pixels[4 * 4 * 4] = {255, 0, 0, 255};
  chafa_canvas_draw_all_pixels(canvas.get(), CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels, 4, 4, 16);
  const ChafaTermInfoOwner info(chafa_term_db_get_fallback_info(chafa_term_db_get_default()));
  const GStringOwner printed(chafa_canvas_print(canvas.get(), info.get()));
  if (printed) printedText.assign(printed->str, printed->len);
  throw std::runtime_error("while the picture is put together");
}

TEST(ResourceOwners, AThrowFreesChafasConfigCanvasAndText) {
  std::string printedText;
  EXPECT_THROW(PrintPictureThenThrow(printedText), std::runtime_error);
  EXPECT_FALSE(printedText.empty());
}

}  // namespace
}  // namespace k1804
