#pragma once
// Pop-up windows: framed rectangles that save what lies under them.
#include <array>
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

// Slot 0: help. Slot 1: menu, registers, external address, open, save as.
// Slot 2: directory list, file errors, the overwrite question.
using WindowSlots = std::array<PopupWindow, 3>;

void OpenWindow(Console& console, int x1, int y1, int x2, int y2, std::string_view title,
                uint8_t titleAttribute, uint8_t frameAttribute, uint8_t frameStyle,
                PopupWindow& window);
void HideWindow(Console& console, PopupWindow& window, bool restoreBackground);
void ShowWindow(Console& console, PopupWindow& window);
void CloseWindow(Console& console, PopupWindow& window);

}  // namespace k1804
