#pragma once
// The few graphics operations the diagrams need, on the 640x480 framebuffer:
// a viewport with clipping, a drawing color, one-pixel lines, an empty fill
// and the 8x8 font with centre/top justification.
#include <cstdint>
#include <string_view>

#include "platform/framebuffer.h"

namespace k1804 {

struct ViewPort {
  int x1 = 0, y1 = 0, x2 = kGraphicsWidth - 1, y2 = kGraphicsHeight - 1;
  bool clip = true;
};

enum class HorizontalJustify { Left, Centre, Right };
enum class VerticalJustify { Bottom, Centre, Top };

class Graphics {
 public:
  Framebuffer& frame() { return frame_; }
  const Framebuffer& frame() const { return frame_; }

  int GetMaxX() const { return kGraphicsWidth - 1; }
  int GetMaxY() const { return kGraphicsHeight - 1; }
  int GetMaxColor() const { return 15; }
  void ClearDevice();
  // ClearDevice, and the memory of the pixels and the drawing list given
  // back to the system while no diagram is shown.
  void Release();
  void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
  ViewPort GetViewSettings() const { return viewport_; }
  void SetColor(uint8_t color) { color_ = color & 15; }
  uint8_t GetColor() const { return color_; }
  void SetLineStyleSolid() {}  // the only style used: solid, one pixel wide
  // Fill style empty: bars are filled with the background color 0.
  void SetFillStyleEmpty() {}
  void Bar(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Line(int x1, int y1, int x2, int y2);
  void SetTextJustify(HorizontalJustify h, VerticalJustify v) {
    justifyH_ = h;
    justifyV_ = v;
  }
  int TextHeight(std::string_view) const { return 8; }
  int TextWidth(std::string_view text) const { return 8 * static_cast<int>(text.size()); }
  // Text in code page 866; sets only the glyphs' pixels.
  void OutTextXY(int x, int y, std::string_view text);
  void PutPixel(int x, int y, uint8_t color);

 private:
  void RecordGlyph(int left, int top, uint8_t character);

  Framebuffer frame_;
  ViewPort viewport_;
  uint8_t color_ = 15;
  HorizontalJustify justifyH_ = HorizontalJustify::Left;
  VerticalJustify justifyV_ = VerticalJustify::Top;
};

}  // namespace k1804
