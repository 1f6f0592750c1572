#include "files/edit_line.h"

#include <string>

namespace k1804 {
namespace {

void Rewrite(Console& console, int column, int row, const std::string& text, size_t blanks) {
  console.MoveCursor(column, row);
  console.WriteText(std::string(blanks, ' '));
  console.MoveCursor(column, row);
  console.WriteText(text);
}

}  // namespace

bool EditLine(Program& p, int maxLength) {
  Console& console = p.console;
  std::string& text = p.files.FileMask;
  bool& insertMode = p.files.InsertMode;
  if (text.size() > static_cast<size_t>(kFileMaskLength)) text.resize(kFileMaskLength);
  const int startColumn = console.CursorColumn(), row = console.CursorRow();
  console.WriteText(text);
  console.MoveCursor(startColumn, row);
  size_t pos = 0;
  for (;;) {
    const uint8_t key = console.ReadKey();
    if (key == key::Enter) return false;
    if (key == key::Esc) return true;
    if (key == key::Backspace || key == 127) {
      if (pos > 0) {
        const size_t oldLength = text.size();
        text.erase(pos - 1, 1);
        --pos;
        Rewrite(console, startColumn, row, text, oldLength);
      }
    } else if (key == 0) {
      switch (console.ReadKey()) {
        case scan::Ins:
          insertMode = !insertMode;
          break;
        case scan::Home:
          pos = 0;
          break;
        case scan::End:
          pos = text.size();
          break;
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
            Rewrite(console, startColumn, row, text, oldLength);
          }
          break;
        default:
          break;
      }
    } else if (pos == text.size()) {
      text += static_cast<char>(key);
      console.WriteChar(key);
      ++pos;
    } else if (insertMode) {
      text.insert(pos, 1, static_cast<char>(key));
      if (text.size() > static_cast<size_t>(kFileMaskLength)) text.resize(kFileMaskLength);
      console.MoveCursor(startColumn, row);
      console.WriteText(text);
      ++pos;
    } else {
      text[pos] = static_cast<char>(key);
      console.WriteChar(key);
      ++pos;
    }
    if (pos >= static_cast<size_t>(maxLength)) pos = maxLength - 1;
    console.MoveCursor(startColumn + static_cast<int>(pos), row);
  }
}

}  // namespace k1804
