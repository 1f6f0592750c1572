#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace k1804 {

void Console::SetTextWindow(int x1, int y1, int x2, int y2) {
  if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows) return;
  window_ = {static_cast<uint8_t>(x1 - 1), static_cast<uint8_t>(y1 - 1),
             static_cast<uint8_t>(x2 - 1), static_cast<uint8_t>(y2 - 1)};
  cursorColumn_ = 1;
  cursorRow_ = 1;
}

void Console::ClearTextWindow() {
  const Cell blank{' ', attribute_};
  for (int r = window_.minRow; r <= window_.maxRow; ++r)
    for (int c = window_.minColumn; c <= window_.maxColumn; ++c) screen_.at(c, r) = blank;
  cursorColumn_ = 1;
  cursorRow_ = 1;
}

void Console::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > window_.Width() || row > window_.Height()) return;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Console::Scroll(int top, int bottom, int direction) {
  // Moves the window's rows top..bottom (1-based, relative) by one row: up
  // (direction -1, row top is lost) or down (+1, row bottom is lost); the
  // freed row is blanked in the text attribute.
  const int left = window_.minColumn, width = window_.Width();
  const Cell blank{' ', attribute_};
  auto row = [&](int r) { return screen_.cells[window_.minRow + r - 1].begin() + left; };
  if (direction < 0) {
    for (int r = top; r < bottom; ++r) std::copy_n(row(r + 1), width, row(r));
    std::fill_n(row(bottom), width, blank);
  } else {
    for (int r = bottom; r > top; --r) std::copy_n(row(r - 1), width, row(r));
    std::fill_n(row(top), width, blank);
  }
}

void Console::LineFeed() {
  if (cursorRow_ < window_.Height()) {
    ++cursorRow_;
  } else {
    Scroll(1, window_.Height(), -1);
  }
}

void Console::PutGlyph(uint8_t character) {
  screen_.at(window_.minColumn + cursorColumn_ - 1, window_.minRow + cursorRow_ - 1) = {character,
                                                                                        attribute_};
  if (++cursorColumn_ > window_.Width()) {
    cursorColumn_ = 1;
    LineFeed();
  }
}

void Console::WriteChar(uint8_t character) {
  switch (character) {
    case 13: cursorColumn_ = 1; break;
    case 10: LineFeed(); break;
    case 8:
      if (cursorColumn_ > 1) --cursorColumn_;
      break;
    case 7:
      if (host_) host_->Bell();
      break;
    default: PutGlyph(character);
  }
}

void Console::WriteChar(uint8_t character, int width) {
  for (int i = 1; i < width; ++i) WriteChar(' ');
  WriteChar(character);
}

namespace {

// Bell, backspace, line feed and carriage return: the bytes WriteChar acts on.
constexpr uint32_t kControlBytes = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;

bool IsControlByte(uint8_t b) { return b < 32 && ((kControlBytes >> b) & 1u); }

// Called for every text written, the status line of an automatic run in every
// cycle, so it looks at eight bytes at once: only a word holding a byte below
// 14 can hold one of the four, and only such a word is looked at byte by byte.
bool HasControlByte(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighBits = 0x8080808080808080ull;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - 14 * kOnes) & ~word & kHighBits) == 0) continue;
    for (int i = 0; i < 8; ++i)
      if (IsControlByte(static_cast<uint8_t>(p[i]))) return true;
  }
  for (; p < end; ++p)
    if (IsControlByte(static_cast<uint8_t>(*p))) return true;
  return false;
}

}  // namespace

void Console::WriteText(std::string_view text) {
  // Fast path for the common case: plain glyphs that fit before the right
  // edge, so nothing wraps, scrolls or acts as a control character.
  const int room = window_.Width() - cursorColumn_;
  if (static_cast<int>(text.size()) <= room && !HasControlByte(text)) {
    Cell* cell = &screen_.at(window_.minColumn + cursorColumn_ - 1,
                             window_.minRow + cursorRow_ - 1);
    for (char c : text) *cell++ = {static_cast<uint8_t>(c), attribute_};
    cursorColumn_ += static_cast<int>(text.size());
    return;
  }
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteNumber(unsigned value, int width) {
  const std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()); i < width; ++i) WriteChar(' ');
  WriteText(digits);
}

void Console::WriteLine(std::string_view text) {
  WriteText(text);
  WriteChar(13);
  WriteChar(10);
}

void Console::InsertLine() { Scroll(cursorRow_, window_.Height(), +1); }

void Console::DeleteLine() { Scroll(cursorRow_, window_.Height(), -1); }

void Console::SetTextColor(uint8_t color) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | (color & 0x0F) | (color > 15 ? 0x80 : 0));
}

void Console::SetTextBackground(uint8_t color) {
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((color & 0x07) << 4));
}

void Console::SyncHardwareCursor() {
  screen_.cursorColumn = window_.minColumn + cursorColumn_ - 1;
  screen_.cursorRow = window_.minRow + cursorRow_ - 1;
}

void Console::Present() {
  if (!host_) throw SessionEnded{0};
  SyncHardwareCursor();
  if (graphicsFrame_) {
    host_->ShowGraphics(*graphicsFrame_);
  } else {
    host_->ShowText(screen_);
  }
}

bool Console::KeyPressed() {
  if (!keys_.Empty()) return true;
  if (--pollBudget_ > 0 || !host_) return false;
  pollBudget_ = host_->PollInterval();
  host_->WaitForKeys(std::chrono::milliseconds(0), keys_);
  return !keys_.Empty();
}

uint64_t Console::QuietPolls() const {
  if (!keys_.Empty()) return 0;
  if (!host_) return UINT64_MAX;
  return pollBudget_ > 1 ? static_cast<uint64_t>(pollBudget_ - 1) : 0;
}

void Console::SkipQuietPolls(uint64_t polls) {
  if (host_) pollBudget_ -= static_cast<int>(polls);
}

void Console::WaitForKey() {
  while (keys_.Empty()) {
    Present();
    host_->WaitForKeys(kWaitForever, keys_);
  }
}

uint8_t Console::ReadKey() {
  WaitForKey();
  return keys_.Pop();
}

void Console::Beep(int hz, int ms) {
  if (host_) host_->Beep(hz, ms);
}

}  // namespace k1804
