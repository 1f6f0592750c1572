// The framebuffer operations, the text screen picture and the PNG writer.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "png/png_image.h"

namespace k1804 {
namespace {

// Draws through Graphics and reads palette numbers back from its 640 by 480 framebuffer, often
// over a filled background so that untouched pixels show. Drawing calls take coordinates relative
// to the viewport while f.at() takes screen coordinates, so expected positions add the viewport's
// corner. Glyphs are compared with the font tables bit by bit, the high bit being the leftmost
// pixel. Later tests render a TextScreen of 8 by 16 pixel cells into an image, and write PNG files
// that libpng decodes again. CountColor searches the whole frame, so it also notices pixels drawn
// in the wrong place.
int CountColor(const Framebuffer& f, uint8_t color) {
  int n = 0;
  for (uint8_t px : f.pixels) n += px == color;
  return n;
}

class GraphicsTest : public ::testing::Test {
 protected:
  // The order of these three members matters: g refers into owned and f into g, and members are
  // initialized in the order they are declared. Through f a test sees each later drawing.
  std::unique_ptr<Graphics> owned = std::make_unique<Graphics>();
  Graphics& g = *owned;
  const Framebuffer& f = g.frame();
  // Writes the pixels directly, so neither viewport nor clipping limits it.
  void Fill(uint8_t color) { g.frame().pixels.fill(color); }
};

TEST_F(GraphicsTest, ScreenLimits) {
  EXPECT_EQ(g.GetMaxX(), 639);
  EXPECT_EQ(g.GetMaxY(), 479);
  EXPECT_EQ(g.GetMaxColor(), 15);
  EXPECT_EQ(g.TextHeight("M"), 8);
}

TEST_F(GraphicsTest, ClearDeviceBlanksTheWholeScreen) {
  Fill(9);
  // The small viewport shows that ClearDevice pays no heed to it.
  g.SetViewPort(10, 10, 20, 20, true);
  g.ClearDevice();
  EXPECT_EQ(CountColor(f, 0), 640 * 480);
}

// Released (its pages given back) the screen reads as cleared, to its first
// and last pixel, and takes drawing again.
TEST_F(GraphicsTest, ReleaseLeavesAClearedScreenThatDrawsAgain) {
  Fill(9);
  g.OutTextXY(100, 100, "A");
  // Makes sure a glyph was recorded; otherwise finding none after Release would prove nothing.
  ASSERT_FALSE(f.drawing.glyphs.empty());
  g.Release();
  EXPECT_EQ(CountColor(f, 0), 640 * 480);
  EXPECT_TRUE(f.drawing.glyphs.empty());
  g.SetColor(12);
  g.PutPixel(0, 0, 12);
  g.PutPixel(639, 479, 12);
  g.OutTextXY(100, 100, "A");
  EXPECT_EQ(f.at(0, 0), 12);
  EXPECT_EQ(f.at(639, 479), 12);
  // Exactly one: the glyph drawn before the release has not come back.
  EXPECT_EQ(f.drawing.glyphs.size(), 1u);
}

TEST_F(GraphicsTest, BarFillsBlackEdgesIncludedRelativeToTheViewport) {
  Fill(5);
  g.SetViewPort(100, 50, 300, 200, true);
  g.SetColor(14);
  g.SetFillStyleEmpty();
  g.Bar(10, 20, 13, 22);
  // Both edges belong to the bar: columns 10 to 13 and rows 20 to 22. The empty style fills with
  // 0, and color 14 plays no part.
  EXPECT_EQ(CountColor(f, 0), 4 * 3);
  EXPECT_EQ(f.at(110, 70), 0);
  EXPECT_EQ(f.at(113, 72), 0);
  // The next three points lie one pixel beyond the right, bottom and left edges.
  EXPECT_EQ(f.at(114, 72), 5);
  EXPECT_EQ(f.at(110, 73), 5);
  EXPECT_EQ(f.at(109, 70), 5);
}

TEST_F(GraphicsTest, RectangleIsAOnePixelOutline) {
  g.SetViewPort(1, 13, 638, 466, true);
  g.SetColor(3);
  g.Rectangle(144, 23, 254, 54);
  EXPECT_EQ(f.at(145, 36), 3);  // top-left corner
  EXPECT_EQ(f.at(255, 67), 3);  // bottom-right corner
  EXPECT_EQ(f.at(200, 36), 3);
  EXPECT_EQ(f.at(145, 50), 3);
  EXPECT_EQ(f.at(200, 50), 0) << "inside stays empty";
  // Columns 144 to 254 are 111 pixels, drawn at top and bottom; rows 24 to 53 add 30 on each side.
  // The corners are counted once.
  EXPECT_EQ(CountColor(f, 3), 2 * 111 + 2 * 30);
}

TEST_F(GraphicsTest, ClippingKeepsEverythingInsideTheViewport) {
  Fill(1);
  g.SetViewPort(100, 100, 109, 109, true);
  g.SetColor(12);
  // All four edges of this rectangle lie outside the 10 by 10 viewport, so nothing of it may show.
  g.Rectangle(-5, -5, 20, 20);
  g.Bar(5, 5, 50, 50);
  g.Line(-10, 3, 40, 3);
  // Only the first pixel column of the text can fall inside the viewport.
  g.OutTextXY(9, 0, "WW");
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (x < 100 || x > 109 || y < 100 || y > 109) {
        ASSERT_EQ(f.at(x, y), 1) << x << "," << y;
      }
  EXPECT_EQ(f.at(100, 103), 12) << "the line enters the viewport";
  EXPECT_EQ(f.at(106, 106), 0) << "the bar is clipped, not dropped";
}

TEST_F(GraphicsTest, WithoutClippingDrawingMayLeaveTheViewportButNotTheScreen) {
  g.SetViewPort(600, 460, 620, 470, false);
  g.SetColor(2);
  g.Line(0, 0, 100, 0);
  // The line passes the viewport's right edge at 620 and runs on to the last screen column.
  EXPECT_EQ(f.at(639, 460), 2);
  g.Line(0, 0, 0, 100);  // runs off the bottom of the screen: simply stops there
  EXPECT_EQ(f.at(600, 479), 2);
}

TEST_F(GraphicsTest, LineReachesBothEnds) {
  g.SetColor(7);
  g.Line(10, 10, 30, 17);
  EXPECT_EQ(f.at(10, 10), 7);
  EXPECT_EQ(f.at(30, 17), 7);
  // The line is 20 wide and 7 high, so it takes one pixel in each column, 21 with both ends.
  EXPECT_EQ(CountColor(f, 7), 21);
}

// Set pixels of the glyph in the color, the rest as they were.
void ExpectGlyph(const Framebuffer& f, uint8_t character, int left, int top, uint8_t color,
                 uint8_t background) {
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      const bool set = FontVGA8[character][row] & (0x80 >> column);
      EXPECT_EQ(f.at(left + column, top + row), set ? color : background)
          << "glyph " << int(character) << " pixel " << column << "," << row;
    }
}

TEST_F(GraphicsTest, CentredTextStartsFourPixelsPerCharacterLeftOfX) {
  Fill(6);
  g.SetViewPort(1, 13, 638, 466, true);
  g.SetTextJustify(HorizontalJustify::Centre, VerticalJustify::Top);
  g.SetColor(15);
  g.OutTextXY(199, 57, "[01]");
  // Four characters of 8 pixels are 32 wide, so the text starts 16 left of x: 184 on the screen,
  // with its top at 70.
  const int left = 1 + 199 - 16, top = 13 + 57;
  const char text[] = "[01]";
  for (int i = 0; i < 4; ++i) ExpectGlyph(f, text[i], left + 8 * i, top, 15, 6);
  // The pixels just before and just after the text keep the background.
  EXPECT_EQ(f.at(left - 1, top), 6);
  EXPECT_EQ(f.at(left + 32, top), 6);
}

TEST_F(GraphicsTest, TextLeavesTheCellBackgroundAlone) {
  g.SetTextJustify(HorizontalJustify::Centre, VerticalJustify::Top);
  g.SetColor(4);
  // The block sets all 64 pixels to color 4, so wherever the 0 has no pixel, the 4 must still be
  // there.
  g.OutTextXY(100, 100, std::string(1, static_cast<char>(219)));  // a full block
  g.SetColor(3);
  g.OutTextXY(100, 100, "0");
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) {
      const bool set = FontVGA8[uint8_t{'0'}][row] & (0x80 >> column);
      EXPECT_EQ(f.at(96 + column, 100 + row), set ? 3 : 4);
    }
}

TEST_F(GraphicsTest, OtherJustifications) {
  struct Case {
    HorizontalJustify h;
    VerticalJustify v;
    // Where the top-left pixel of the first glyph must land.
    int left, top;
  };
  // "HH" is 16 by 8 pixels. Right and bottom subtract all of it from (50, 60), giving (34, 52);
  // centre subtracts half, giving (42, 56).
  for (const Case& c : {Case{HorizontalJustify::Left, VerticalJustify::Top, 50, 60},
                        Case{HorizontalJustify::Right, VerticalJustify::Bottom, 34, 52},
                        Case{HorizontalJustify::Centre, VerticalJustify::Centre, 42, 56}}) {
    // ExpectGlyph also checks the background, so the text of the previous case has to go.
    g.ClearDevice();
    g.SetTextJustify(c.h, c.v);
    g.SetColor(10);
    g.OutTextXY(50, 60, "HH");
    ExpectGlyph(f, 'H', c.left, c.top, 10, 0);
    ExpectGlyph(f, 'H', c.left + 8, c.top, 10, 0);
  }
}

TEST(Font8x8, CoversTheArrowheadsBoxGlyphsAndCyrillic) {
  auto lit = [](int code) {
    return std::any_of(std::begin(FontVGA8[code]), std::end(FontVGA8[code]),
                       [](uint8_t r) { return r != 0; });
  };
  for (int code : {16, 17, 30, 31, 185, 186, 187, 188, 200, 201, 202, 204, 205, 196, 219, 0x80})
    EXPECT_TRUE(lit(code)) << code;
  // Space is the one code expected to be blank, which shows that the test for lit rows can say no.
  EXPECT_FALSE(lit(' '));
}

// --- the text screen picture ---

TEST(TextScreenPicture, CellsInTheirColorsAndTheUnderlineCursor) {
  TextScreen screen;
  screen.at(0, 0) = {'A', 0x1E};    // yellow on blue
  screen.at(79, 24) = {'B', 0x9E};  // blinking: background blue, not light blue
  screen.at(5, 3) = {static_cast<uint8_t>(219), 0x4F};
  screen.cursorColumn = 5;
  screen.cursorRow = 3;
  screen.cursorVisible = true;
  auto image = std::make_unique<TextImage>();
  RenderTextScreen(screen, *image);
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      const bool setA = FontVGA16[uint8_t{'A'}][line] & (0x80 >> x);
      ASSERT_EQ(image->at(x, line), setA ? 14 : 1);
      const bool setB = FontVGA16[uint8_t{'B'}][line] & (0x80 >> x);
      // Cell (79, 24) begins at 79 * 8 = 632 and 24 * 16 = 384.
      ASSERT_EQ(image->at(632 + x, 384 + line), setB ? 14 : 1);
    }
  EXPECT_EQ(image->at(8, 0), 0) << "blank cell, attribute 07: black background";
  EXPECT_EQ(image->at(5 * 8 + 3, 3 * 16 + 15), 15) << "cursor line";
  EXPECT_EQ(image->at(5 * 8 + 3, 3 * 16 + 14), 15) << "cursor line";

  screen.at(5, 3) = {' ', 0x4F};
  RenderTextScreen(screen, *image);
  EXPECT_EQ(image->at(5 * 8 + 3, 3 * 16 + 15), 15) << "underline in the cell's foreground";
  EXPECT_EQ(image->at(5 * 8 + 3, 3 * 16 + 13), 4);
  screen.cursorVisible = false;
  RenderTextScreen(screen, *image);
  EXPECT_EQ(image->at(5 * 8 + 3, 3 * 16 + 15), 4) << "hidden cursor";
}

TEST(TextScreenPicture, BlinkingCharactersCanBeHidden) {
  TextScreen screen;
  // The two cells differ only in the blink bit 0x80, so any difference in the picture comes from
  // it.
  screen.at(2, 2) = {'#', 0x8A};
  screen.at(3, 2) = {'#', 0x0A};
  screen.cursorVisible = false;
  auto image = std::make_unique<TextImage>();
  RenderTextScreen(screen, *image, {.drawCursor = true, .blinkingVisible = false});
  int blinkingLit = 0, steadyLit = 0;
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) {
      // Both cells have background 0, so each nonzero pixel belongs to the character.
      blinkingLit += image->at(16 + x, 32 + line) != 0;
      steadyLit += image->at(24 + x, 32 + line) != 0;
    }
  EXPECT_EQ(blinkingLit, 0);
  // A loose bound, so that the check does not depend on the exact shape of the glyph.
  EXPECT_GT(steadyLit, 10);
}

// --- PNG files ---

struct DecodedPng {
  // Sizes left at 0 mean that the file could not be opened or its header not read.
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool palette = false;
};

DecodedPng ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Has to come before the next line: libpng reports the file's own format here, and asking for
  // RGB overwrites it.
  out.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // When decoding fails the sizes stay set and only rgb is emptied, so callers check rgb before
  // they read pixels.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) out.rgb.clear();
  return out;
}

uint32_t RgbAt(const DecodedPng& png, int x, int y) {
  // Rows follow each other without padding, three bytes to a pixel. The point must lie inside a
  // picture that was decoded.
  const uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
  return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
}

class PngTest : public ::testing::Test {
 protected:
  // The test's name is part of the path, so tests of this fixture running side by side do not
  // remove each other's files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("k1804_png_" +
                               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(PngTest, FramebufferInTheVgaPalette) {
  auto frame = std::make_unique<Framebuffer>();
  // Puts each palette number in a pixel of its own along the top row, so one file shows the whole
  // palette.
  for (int c = 0; c < 16; ++c) frame->set(c, 0, static_cast<uint8_t>(c));
  frame->set(639, 479, 12);
  const std::string path = (dir / "frame.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(path, *frame, error)) << error;
  const DecodedPng png = ReadPng(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 480);
  ASSERT_FALSE(png.rgb.empty());
  EXPECT_TRUE(png.palette);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(RgbAt(png, c, 0), kVgaPalette[c]) << c;
  // Color 12 in the last pixel shows that the picture is written to its far corner.
  EXPECT_EQ(RgbAt(png, 639, 479), 0xFF5555u);
  EXPECT_EQ(RgbAt(png, 320, 240), 0x000000u);
}

TEST_F(PngTest, TextScreenAt640x400) {
  TextScreen screen;
  screen.at(0, 0) = {static_cast<uint8_t>(219), 0x2E};
  screen.cursorVisible = false;
  const std::string path = (dir / "text.png").string();
  std::string error;
  ASSERT_TRUE(WriteTextScreenPng(path, screen, error)) << error;
  const DecodedPng png = ReadPng(path);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  // Attribute 0x2E has foreground 14, yellow, and the block fills its cell with it. The point at x
  // = 12 below lies in the next cell, which is blank.
  EXPECT_EQ(RgbAt(png, 3, 8), 0xFFFF55u);  // inside the full block
  EXPECT_EQ(RgbAt(png, 12, 8), 0x000000u);
}

TEST_F(PngTest, FailuresNameThePathAndTheReason) {
  auto frame = std::make_unique<Framebuffer>();
  std::string error;
  // The parent directory does not exist, so the file cannot be created.
  const std::string missing = (dir / "no such dir" / "x.png").string();
  EXPECT_FALSE(WritePng(missing, *frame, error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  // 16 is one past the last palette number. Four pixels do fit 2 by 2, so the first call can fail
  // only on their values.
  std::vector<uint8_t> pixels(4, 16);
  // Cleared so that a message found afterwards comes from this call.
  error.clear();
  EXPECT_FALSE(WritePng((dir / "bad.png").string(), pixels, 2, 2, error));
  EXPECT_FALSE(error.empty());
  // A refused picture leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
  error.clear();
  // 3 by 2 needs six pixels and only four are given.
  EXPECT_FALSE(WritePng((dir / "short.png").string(), pixels, 3, 2, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace k1804
