#pragma once
// Pop-up windows: framed rectangles that save what lies under them.
#include <array>
#include <cstddef>
#include <string_view>

#include "screen/primitives.h"

namespace k1804 {

struct PopupWindow {
  uint8_t FrameStyle = 0;  // 0 none, 1 single, 2 double
  WindowAreaBuffer Background;
  WindowAreaBuffer Contents;
  ScreenState Outer;
  ScreenState Inner;
  bool IsOpen = false;  // open or hidden: the buffers are held
};

// The pop-up windows of the program, by the slot each keeps its buffers in.
// The windows of one slot never stand open together; a window of a higher
// slot may open over one of a lower slot, which keeps what lay under it.
namespace window_slot {
// Help, the function keys' page and the context help.
constexpr size_t kHelp = 0;
// The menu, the registers, the external address, Open and Save As.
constexpr size_t kDialog = 1;
// What opens over a dialog: the directory list, the file errors, the
// overwrite question; and the diagrams' error window.
constexpr size_t kOverDialog = 2;
constexpr size_t kCount = 3;
}  // namespace window_slot
using WindowSlots = std::array<PopupWindow, window_slot::kCount>;

void OpenWindow(Console& console, int x1, int y1, int x2, int y2, std::string_view title,
                uint8_t titleAttribute, uint8_t frameAttribute, uint8_t frameStyle,
                PopupWindow& window);
void HideWindow(Console& console, PopupWindow& window, bool restoreBackground);
void ShowWindow(Console& console, PopupWindow& window);
void CloseWindow(Console& console, PopupWindow& window);

}  // namespace k1804
