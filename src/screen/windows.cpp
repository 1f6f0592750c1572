/*
 * Opens, hides, shows and closes pop-up windows by exchanging cells between the screen and two
 * buffers in each window. Background holds what lay under the rectangle and Contents what the
 * window showed, frame included. Outer and Inner hold the text window, cursor and colors outside
 * and inside. A framed window works in a text window one cell smaller on each side, so it is grown
 * back before cells are saved or restored.
 */
#include "screen/windows.h"

namespace k1804 {
namespace {

void ShrinkTextWindow(Console& console) {
  TextWindow w = console.window();
  ++w.minColumn;
  ++w.minRow;
  --w.maxColumn;
  --w.maxRow;
  console.SetWindowDirect(w);
}

void GrowTextWindow(Console& console) {
  TextWindow w = console.window();
  --w.minColumn;
  --w.minRow;
  ++w.maxColumn;
  ++w.maxRow;
  console.SetWindowDirect(w);
}

// Draws along the edge of the current text window and leaves that window shrunk to the inside of
// the frame, so the caller must grow it again to reach the whole rectangle.
void DrawWindowFrame(Console& console, std::string_view title, const FrameSet& frame,
                     uint8_t titleAttribute, uint8_t frameAttribute) {
  const int width = console.window().Width();
  const int height = console.window().Height();
  title = title.substr(0, 63);
  FillAt(console, 1, 1, 1, frame[0], frameAttribute);
  FillAt(console, 2, 1, width - 2, frame[1], frameAttribute);
  FillAt(console, width, 1, 1, frame[2], frameAttribute);
  if (static_cast<int>(title.size()) > width - 2) title = title.substr(0, std::max(0, width - 2));
  // The title is centred over the top line: 5 characters in a width of 20 start at column (20 - 5)
  // / 2 + 1 = 8.
  if (!title.empty())
    WriteAt(console, (width - static_cast<int>(title.size())) / 2 + 1, 1, title, titleAttribute);
  for (int r = 2; r <= height - 1; ++r) {
    FillAt(console, 1, r, 1, frame[3], frameAttribute);
    FillAt(console, width, r, 1, frame[4], frameAttribute);
  }
  FillAt(console, 1, height, 1, frame[5], frameAttribute);
  FillAt(console, 2, height, width - 2, frame[6], frameAttribute);
  FillAt(console, width, height, 1, frame[7], frameAttribute);
  ShrinkTextWindow(console);
}

}  // namespace

void OpenWindow(Console& console, int x1, int y1, int x2, int y2, std::string_view title,
                uint8_t titleAttribute, uint8_t frameAttribute, uint8_t frameStyle,
                PopupWindow& window) {
  window.Outer = SaveScreenState(console);
  console.SetTextWindow(x1, y1, x2, y2);
  window.FrameStyle = frameStyle;
  // Must come before the frame is drawn and the inside cleared, or the cells underneath would be
  // lost.
  SaveWindowArea(console, window.Background);
  if (frameStyle == 1) DrawWindowFrame(console, title, FrameSingle, titleAttribute, frameAttribute);
  if (frameStyle == 2) DrawWindowFrame(console, title, FrameDouble, titleAttribute, frameAttribute);
  console.ClearTextWindow();
  // Taken while the window is still shrunk, so that output resumes inside the frame after the
  // growth below.
  window.Inner = SaveScreenState(console);
  if (frameStyle != 0) GrowTextWindow(console);
  SaveWindowArea(console, window.Contents);
  RestoreScreenState(console, window.Inner);
  window.IsOpen = true;
}

void HideWindow(Console& console, PopupWindow& window, bool restoreBackground) {
  // Records the cursor and colors as the window's user left them, for ShowWindow to resume. IsOpen
  // stays true, since the buffers are still needed.
  window.Inner = SaveScreenState(console);
  if (window.FrameStyle != 0) GrowTextWindow(console);
  SaveWindowArea(console, window.Contents);
  if (restoreBackground) RestoreWindowArea(console, window.Background);
  RestoreScreenState(console, window.Outer);
}

void ShowWindow(Console& console, PopupWindow& window) {
  RestoreScreenState(console, window.Inner);
  if (window.FrameStyle != 0) GrowTextWindow(console);
  RestoreWindowArea(console, window.Contents);
  RestoreScreenState(console, window.Inner);
}

void CloseWindow(Console& console, PopupWindow& window) {
  // Starting from Inner rather than the current state lets a hidden window be closed too.
  RestoreScreenState(console, window.Inner);
  if (window.FrameStyle != 0) GrowTextWindow(console);
  RestoreWindowArea(console, window.Background);
  RestoreScreenState(console, window.Outer);
  window.Background = {};
  window.Contents = {};
  window.IsOpen = false;
}

}  // namespace k1804
