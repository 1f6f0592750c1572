#include "files/edit_line.h"

#include <algorithm>
#include <string>

namespace k1804 {
namespace {

void Rewrite(Console& console, int column, int row, const std::string& text, size_t blanks) {
  console.MoveCursor(column, row);
  console.WriteText(std::string(blanks, ' '));
  console.MoveCursor(column, row);
  console.WriteText(text);
}

// A text longer than the field, such as a long name chosen in the directory
// browser, is kept whole: the field shows the part around the cursor and
// marks on the row below show that more of the text lies to either side.
class ScrollingView {
 public:
  ScrollingView(Console& console, int column, int row, size_t width)
      : console_(console), column_(column), row_(row), width_(width) {}

  void Draw(const std::string& text, size_t pos) {
    if (pos < first_) first_ = pos;
    if (pos >= first_ + width_) first_ = pos - width_ + 1;
    // keep the field filled when the text has become shorter
    first_ = std::min(first_, text.size() > width_ ? text.size() - width_ : size_t{0});
    std::string shown = text.substr(std::min(first_, text.size()), width_);
    shown.resize(width_, ' ');
    console_.MoveCursor(column_, row_);
    console_.WriteText(shown);
    Mark(0, first_ > 0 ? kLeftMark : ' ');
    Mark(width_ - 1, first_ + width_ < text.size() ? kRightMark : ' ');
    console_.MoveCursor(column_ + static_cast<int>(pos - first_), row_);
  }

 private:
  // Straight into the cell below the field: written through the console,
  // the window's last cell would scroll it.
  void Mark(size_t offset, uint8_t character) {
    const TextWindow& w = console_.window();
    if (row_ >= w.Height()) return;
    const int column = w.minColumn + column_ - 1 + static_cast<int>(offset);
    console_.screen().at(column, w.minRow + row_) = {character, console_.TextAttribute()};
  }

  static constexpr uint8_t kLeftMark = 17, kRightMark = 16;  // ◄ ►
  Console& console_;
  int column_, row_;
  size_t width_;
  size_t first_ = 0;
};

}  // namespace

LineOutcome EditLine(Program& p, int maxLength) {
  Console& console = p.console;
  std::string& text = p.files.FileMask;
  bool& insertMode = p.files.InsertMode;
  const int startColumn = console.CursorColumn(), row = console.CursorRow();
  const size_t width = static_cast<size_t>(maxLength);
  // A text that came in longer than the field may be edited at that length.
  const size_t capacity = std::max<size_t>(kFileMaskLength, text.size());
  const size_t reach = std::max(width, text.size());
  const bool scrolling = text.size() > width;
  ScrollingView view(console, startColumn, row, width);
  if (scrolling) {
    view.Draw(text, 0);
  } else {
    console.WriteText(text);
    console.MoveCursor(startColumn, row);
  }
  size_t pos = 0;
  for (;;) {
    const uint8_t key = console.ReadKey();
    if (key == key::Enter) return LineOutcome::Entered;
    if (key == key::Esc) return LineOutcome::Cancelled;
    if (key == key::Backspace || key == 127) {
      if (pos > 0) {
        const size_t oldLength = text.size();
        text.erase(pos - 1, 1);
        --pos;
        if (!scrolling) Rewrite(console, startColumn, row, text, oldLength);
      }
    } else if (key == 0) {
      switch (console.ReadKey()) {
        case scan::Ins: insertMode = !insertMode; break;
        case scan::Home: pos = 0; break;
        case scan::End: pos = text.size(); break;
        case scan::Left:
          if (pos > 0) --pos;
          break;
        case scan::Right:
          if (pos < text.size()) ++pos;
          break;
        case scan::Del:
          if (pos < text.size()) {
            const size_t oldLength = text.size();
            text.erase(pos, 1);
            if (!scrolling) Rewrite(console, startColumn, row, text, oldLength);
          }
          break;
        default: break;
      }
    } else if (pos == text.size()) {
      text += static_cast<char>(key);
      if (!scrolling) console.WriteChar(key);
      ++pos;
    } else if (insertMode) {
      text.insert(pos, 1, static_cast<char>(key));
      if (text.size() > capacity) text.resize(capacity);
      if (!scrolling) {
        console.MoveCursor(startColumn, row);
        console.WriteText(text);
      }
      ++pos;
    } else {
      text[pos] = static_cast<char>(key);
      if (!scrolling) console.WriteChar(key);
      ++pos;
    }
    if (pos >= reach) pos = reach - 1;
    if (scrolling) {
      view.Draw(text, pos);
    } else {
      console.MoveCursor(startColumn + static_cast<int>(pos), row);
    }
  }
}

}  // namespace k1804
