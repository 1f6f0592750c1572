#pragma once
// The program's text console, held in memory so that every host can show it:
// a current text window, a cursor, a text attribute, text output with wrap
// and scroll, and the keyboard.
//
// Two kinds of position: the window's corners (TextWindow, and
// TextScreen's cells and hardware cursor) are 0-based and absolute; the
// console operations (MoveCursor, CursorColumn/Row, the arguments of
// SetTextWindow) are 1-based, MoveCursor's relative to the window. Cell
// (c, r) of the whole-screen window is screen().at(c - 1, r - 1).
#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "platform/key_queue.h"
#include "platform/side_panel.h"
#include "platform/text_screen.h"

namespace k1804 {

// 0-based absolute corners, inclusive.
struct TextWindow {
  uint8_t minColumn = 0, minRow = 0, maxColumn = 79, maxRow = 24;
  int Width() const { return maxColumn - minColumn + 1; }
  int Height() const { return maxRow - minRow + 1; }
};

class Console {
 public:
  explicit Console(Host* host = nullptr) : host_(host) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  void AttachHost(Host* host) {
    host_ = host;
    if (host_ && side_.HasPainter()) host_->AttachSidePanel(&side_);
  }
  Host* host() const { return host_; }

  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // The panel beside the screen; giving it a painter offers it to the host.
  SidePanel& side() { return side_; }
  void SetSidePainter(SidePanel::Painter painter) {
    side_.SetPainter(std::move(painter));
    if (host_) host_->AttachSidePanel(&side_);
  }

  // --- the console operations (positions 1-based, relative to the window) ---
  void SetTextWindow(int x1, int y1, int x2, int y2);
  void ClearTextWindow();
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }
  void WriteText(std::string_view text);
  void WriteChar(uint8_t character);
  // Character right-aligned in a field of width cells.
  void WriteChar(uint8_t character, int width);
  // Unsigned decimal number right-aligned in a field (width 0: no padding).
  void WriteNumber(unsigned value, int width);
  void WriteLine(std::string_view text = {});
  void InsertLine();
  void DeleteLine();
  void SetTextColor(uint8_t color);
  void SetTextBackground(uint8_t color);
  bool KeyPressed();
  // How many KeyPressed calls from now on are sure to answer false without
  // asking the host (none while a key waits; without a host, any number); and
  // counting that many as made, for a loop that would make them back to back.
  uint64_t QuietPolls() const;
  void SkipQuietPolls(uint64_t polls);
  uint8_t ReadKey();
  // Blocks until a key is waiting, without reading it.
  void WaitForKey();
  void Beep(int hz, int ms);

  // --- state the system's own primitives read and set directly ---
  const TextWindow& window() const { return window_; }
  void SetWindowDirect(const TextWindow& w) { window_ = w; }
  uint8_t TextAttribute() const { return attribute_; }
  void SetTextAttribute(uint8_t a) { attribute_ = a; }
  void SetCursorVisible(bool visible) { screen_.cursorVisible = visible; }
  KeyQueue& keys() { return keys_; }

  // Graphics mode: while it is on, blocking waits show the framebuffer.
  void SetGraphicsFrame(const Framebuffer* frame) { graphicsFrame_ = frame; }

  // Copies the console cursor into the screen's hardware cursor position.
  void SyncHardwareCursor();

 private:
  void Scroll(int top, int bottom, int direction);
  void LineFeed();
  void PutGlyph(uint8_t character);
  void Present();

  Host* host_;
  TextScreen screen_;
  SidePanel side_;
  TextWindow window_;
  int cursorColumn_ = 1, cursorRow_ = 1;
  uint8_t attribute_ = 0x07;
  KeyQueue keys_;
  int pollBudget_ = 1;
  const Framebuffer* graphicsFrame_ = nullptr;
};

}  // namespace k1804
