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

// The line being edited and the cursor in it; one function a key.
class LineEditor {
 public:
  LineEditor(Program& p, int maxLength)
      : console_(p.console),
        text_(p.files.FileMask),
        insertMode_(p.files.InsertMode),
        column_(console_.CursorColumn()),
        row_(console_.CursorRow()),
        width_(static_cast<size_t>(maxLength)),
        // A text that came in longer than the field may be edited at that length.
        capacity_(std::max<size_t>(kFileMaskLength, text_.size())),
        reach_(std::max(width_, text_.size())),
        scrolling_(text_.size() > width_),
        view_(console_, column_, row_, width_) {}

  void ShowText() {
    if (scrolling_) {
      view_.Draw(text_, 0);
    } else {
      console_.WriteText(text_);
      console_.MoveCursor(column_, row_);
    }
  }

  void HandleKey(uint8_t key) {
    if (key == key::Backspace || key == 127) {
      DeleteBeforeCursor();
    } else if (key == 0) {
      HandleExtendedKey(console_.ReadKey());
    } else {
      Type(static_cast<char>(key));
    }
    if (pos_ >= reach_) pos_ = reach_ - 1;
    PlaceCursor();
  }

 private:
  void HandleExtendedKey(uint8_t code) {
    switch (code) {
      case scan::Ins: insertMode_ = !insertMode_; break;
      case scan::Home: pos_ = 0; break;
      case scan::End: pos_ = text_.size(); break;
      case scan::Left:
        if (pos_ > 0) --pos_;
        break;
      case scan::Right:
        if (pos_ < text_.size()) ++pos_;
        break;
      case scan::Del: DeleteAtCursor(); break;
      default: break;
    }
  }

  void DeleteBeforeCursor() {
    if (pos_ == 0) return;
    const size_t oldLength = text_.size();
    text_.erase(pos_ - 1, 1);
    --pos_;
    if (!scrolling_) Rewrite(console_, column_, row_, text_, oldLength);
  }

  void DeleteAtCursor() {
    if (pos_ >= text_.size()) return;
    const size_t oldLength = text_.size();
    text_.erase(pos_, 1);
    if (!scrolling_) Rewrite(console_, column_, row_, text_, oldLength);
  }

  void Type(char c) {
    if (pos_ == text_.size()) {
      text_ += c;
      if (!scrolling_) console_.WriteChar(static_cast<uint8_t>(c));
    } else if (insertMode_) {
      text_.insert(pos_, 1, c);
      if (text_.size() > capacity_) text_.resize(capacity_);
      if (!scrolling_) {
        console_.MoveCursor(column_, row_);
        console_.WriteText(text_);
      }
    } else {
      text_[pos_] = c;
      if (!scrolling_) console_.WriteChar(static_cast<uint8_t>(c));
    }
    ++pos_;
  }

  void PlaceCursor() {
    if (scrolling_) {
      view_.Draw(text_, pos_);
    } else {
      console_.MoveCursor(column_ + static_cast<int>(pos_), row_);
    }
  }

  Console& console_;
  std::string& text_;
  bool& insertMode_;
  const int column_, row_;
  const size_t width_, capacity_, reach_;
  const bool scrolling_;
  ScrollingView view_;
  size_t pos_ = 0;
};

}  // namespace

LineOutcome EditLine(Program& p, int maxLength) {
  LineEditor editor(p, maxLength);
  editor.ShowText();
  for (;;) {
    const uint8_t key = p.console.ReadKey();
    if (key == key::Enter) return LineOutcome::Entered;
    if (key == key::Esc) return LineOutcome::Cancelled;
    editor.HandleKey(key);
  }
}

}  // namespace k1804
