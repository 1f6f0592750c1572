/*
 * Paints the study panel as a grid of character and attribute cells from the current state of the
 * Program, which it only reads. Each painting blanks the grid, then a series of functions fills
 * its own rows through one shared writer, passing along the column where the last text ended. The
 * writer cuts text at the right edge, so the callers need no bounds checks on columns. The console
 * calls the painter through a callback that is registered once.
 */
#include "study/study_panel.h"

#include <string>
#include <vector>

#include "listing/listing.h"
#include "machine/microinstruction.h"
#include "platform/cp866.h"
#include "screen/primitives.h"

namespace k1804 {
namespace {

constexpr int kWidth = kSidePanelColumns;
constexpr int kTextWidth = kWidth - 1;  // right of the margin

// The background goes into the high four bits: white (15) on blue (1) gives 0x1F.
uint8_t Attribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((background << 4) | foreground);
}

class PanelWriter {
 public:
  PanelWriter(SideCells& cells, uint8_t background) : cells_(cells), background_(background) {}

  void Blank() {
    for (auto& row : cells_) row.fill({' ', Attribute(color::White, background_)});
  }
  // Writes code page 866 text from column 0-based `column`; returns the column after it.
  // Columns count from the panel's left margin, one blank cell that keeps it
  // apart from the screen's frame.
  int Put(int row, int column, std::string_view text, uint8_t foreground = color::White) {
    for (char c : text) {
      // Column kWidth - 2 lands in the last cell because of the margin, so the rest of the text is
      // dropped here. A caller may pass a column already beyond the edge; nothing is written then.
      if (column >= kWidth - 1) break;
      cells_[row][1 + column++] = {static_cast<uint8_t>(c), Attribute(foreground, background_)};
    }
    return column;
  }
  int Label(int row, int column, const char* utf8) {
    return Put(row, column, Cp866(utf8), color::Yellow);
  }

 private:
  SideCells& cells_;
  uint8_t background_;
};

std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) +
         std::string(1, static_cast<char>('0' + n % 10));
}

bool CellsDiffer(const MicroWord& a, const MicroWord& b, FieldLayout field) {
  for (int k = field.first; k < field.first + field.width; ++k)
    if (a[k] != b[k]) return true;
  return false;
}

// The fields of word on two rows, those whose cells differ from `stored`
// in light red. Returns whether any differs.
bool PutFields(PanelWriter& w, int row, const MicroWord& word, const MicroWord& stored) {
  bool anyUnstored = false;
  int column = 1, line = row;
  for (const FieldText& field : FieldTexts(word)) {
    const bool unstored = CellsDiffer(word, stored, field.cells) ||
                          CellsDiffer(word, stored, field.second);
    anyUnstored = anyUnstored || unstored;
    // Wraps before a field that would not fit, but just once: a field too long for the second row
    // is cut by Put, and the rows below stay untouched.
    if (column + static_cast<int>(field.text.size()) > kTextWidth && line == row) {
      line = row + 1;
      column = 1;
    }
    column = w.Put(line, column, field.text, unstored ? color::LightRed : color::White) + 1;
  }
  return anyUnstored;
}

void PutTitle(PanelWriter& w) {
  const std::string title = Cp866(" Учебная панель ");
  const std::string line = Cp866("─");
  // The rule is drawn first over the full width, then the 16-character title overwrites its
  // middle.
  for (int c = 0; c < kTextWidth; ++c) w.Put(PanelTitle, c, line);
  w.Put(PanelTitle, (kTextWidth - static_cast<int>(title.size())) / 2, title);
}

void PutCursorRow(PanelWriter& w, const Program& p) {
  const int address = p.editor.CursorAddress;
  int column = w.Label(PanelCursorRow, 0, "Строка ");
  column = w.Put(PanelCursorRow, column, TwoDigits(address));
  // Compares the working row with the stored row at the cursor, so the red cells are edits not yet
  // in the memory.
  const bool unstored = PutFields(w, PanelCursorRow + 1, p.store.EditRow,
                                  p.store.ControlStore[address]);
  if (unstored) w.Put(PanelCursorRow, column + 1, Cp866("(красное не записано)"), color::LightRed);
}

void PutExecutedRow(PanelWriter& w, const Program& p) {
  int column = w.Label(PanelExecutedRow, 0, "Выполнена строка ");
  const int address = p.run.LastExecutedAddress;
  // A negative address means there is no executed row to show; it must not reach the indexing of
  // ControlStore below.
  if (address < 0) {
    w.Put(PanelExecutedRow, column, Cp866("—"));
    return;
  }
  w.Put(PanelExecutedRow, column, TwoDigits(address));
  // This is the row as the memory holds it now, so a later store at that address shows here too.
  // Passing it as its own stored copy keeps red out.
  const MicroWord& word = p.store.ControlStore[address];
  PutFields(w, PanelExecutedRow + 1, word, word);
}

void PutMachine(PanelWriter& w, const Program& p) {
  const MachineState& m = p.machine;
  w.Put(PanelCycles, w.Label(PanelCycles, 0, "Тактов: "), std::to_string(p.run.CyclesInRun));
  for (int r = 0; r < 16; ++r) {
    // Four registers to a row, nine columns each: R5 goes to the second row with its name at
    // column 9 and its bits at column 13.
    const int row = PanelRegisters + r / 4, column = (r % 4) * 9;
    w.Label(row, column, ("R" + std::to_string(r)).c_str());
    w.Put(row, column + 4, ToBinaryText(m.RegisterFile[r], 4));
  }
  w.Label(PanelQ, 0, "Q");
  w.Put(PanelQ, 4, ToBinaryText(m.Q, 4));
  // The four slots in the order of the pushes (3, 2, 1, 0); the top is the
  // slot after StackPointer.
  int column = w.Label(PanelStack, 0, "Стек ");
  for (int slot = 3; slot >= 0; --slot) {
    column = w.Put(PanelStack, column, std::to_string(slot) + ":", color::Yellow);
    column = w.Put(PanelStack, column, ToBinaryText(m.AddressStack[slot], 4)) + 1;
  }
  column = w.Label(PanelStackPointer, 0, "Указатель стека ");
  w.Put(PanelStackPointer, column, std::to_string(m.StackPointer));
  column = w.Label(PanelLatch, 0, "Регистр состояния cy ovr f3 z  ");
  for (int index : {LatchCY, LatchOVR, LatchF3, LatchZ}) {
    // The mask keeps the latch value to one digit, 0 or 1.
    const char bit = static_cast<char>('0' + (m.StatusLatch[index] & 1));
    column = w.Put(PanelLatch, column, std::string(1, bit)) + 1;
  }
}

void PutBreakpoints(PanelWriter& w, const Program& p) {
  int column = w.Label(PanelBreakpoints, 0, "Точки останова: ");
  bool any = false;
  for (int a = 0; a < kAddresses; ++a) {
    if (!p.run.Breakpoints[a]) continue;
    column = w.Put(PanelBreakpoints, column, TwoDigits(a), color::LightRed) + 1;
    any = true;
  }
  if (!any) w.Put(PanelBreakpoints, column, Cp866("нет"));
}

// The keys, as this host's keyboard sends them: where it cannot send one
// (the Linux console sends Ctrl-F7 as F7), the key to use instead, and a
// line below for each telling which one it stands for.
void PutKeys(PanelWriter& w, const Host* host) {
  w.Label(PanelKeys, 0, "Клавиши:");
  const char* const keys[][2] = {
      {"Ctrl-F7", "панель"}, {"Ctrl-F8", "точка останова на строке"}, {"Shift-F6", "такт назад"}};
  int notes = 0;
  for (int i = 0; i < 3; ++i) {
    std::string key = keys[i][0];
    // Without a host no replacement is known, so the usual key name is shown.
    if (const std::string instead = host ? host->StudyKeyInstead(key) : std::string();
        !instead.empty()) {
      std::string note = key;
      note += Cp866(" не доходит: жмите ");
      note += instead;
      // Notes are packed from the fourth row below the caption, in the order met, so a key without
      // a note leaves no gap.
      w.Put(PanelKeys + 4 + notes++, 1, note);
      key = instead;
    }
    // Pads short names to eight characters so that the descriptions line up at column 10; a longer
    // name is not shortened.
    key.resize(std::max<size_t>(key.size(), 8), ' ');
    const int column = w.Put(PanelKeys + 1 + i, 1, key, color::LightCyan);
    w.Put(PanelKeys + 1 + i, column + 1, Cp866(keys[i][1]));
  }
}

}  // namespace

void PaintStudyPanel(const Program& p, SideCells& cells) {
  PanelWriter w(cells, p.editor.ScreenBackground);
  w.Blank();
  PutTitle(w);
  PutCursorRow(w, p);
  PutExecutedRow(w, p);
  PutMachine(w, p);
  PutBreakpoints(w, p);
  PutKeys(w, p.console.host());
}

void AttachStudyPanel(Program& p) {
  // The callback holds a reference, so p must not move or end while the console can still call it.
  p.console.SetSidePainter([&p](SideCells& cells) { PaintStudyPanel(p, cells); });
}

}  // namespace k1804
