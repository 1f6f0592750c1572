#include "run_screen/run_control.h"

#include <array>

#include "machine/cycle.h"
#include "machine/translated_cycles.h"
#include "platform/cp866.h"
#include "run/run_rules.h"
#include "screen/main_screen_layout.h"
#include "screen/primitives.h"
#include "run_screen/reset.h"

namespace k1804 {
namespace {

const std::string kBlankStatus(layout::kStatusWidth, ' ');

void WriteAtCursor(Program& p, int column, int row, std::string_view text) {
  p.console.MoveCursor(column, row);
  p.console.WriteText(text);
}
void WriteAtCursor(Program& p, layout::Position at, std::string_view text) {
  WriteAtCursor(p, at.column, at.row, text);
}
int MarkerColumn(const Program& p) { return p.editor.GridLeft + layout::kMarkerOffset; }

// The fresh start of a run; false when the start was cancelled.
bool StartAfresh(Program& p) {
  HideCursor(p.console);
  ResetMachine(p, false);
  BeginRun(p);
  ShowStatusPanels(p);
  WriteStatusLine(p, StatusStartText());
  DrawMarker(p);
  if (p.run.DiagramMode) return true;
  // Wait for a function key: plain keys are swallowed one at a time; the first
  // byte of an extended key leaves its scan code waiting. Shift-F6 has no
  // cycle to take back here: it beeps and the prompt stays.
  bool extended = false;
  for (;;) {
    do {
      p.editor.LastKey = p.console.ReadKey();
    } while (!p.console.KeyPressed());
    if (p.editor.LastKey != 0) break;
    p.editor.LastKey = p.console.ReadKey();
    if (p.editor.LastKey != scan::ShiftF6) {
      extended = true;
      break;
    }
    p.console.Beep(100, 75);
  }
  ShowCursor(p.console);
  WriteStatusLine(p, kBlankStatus);
  if (extended && p.editor.LastKey == scan::F6) return true;
  p.run.RunStarted = false;
  return false;
}

// The blank status field and the erased marker are written in every cycle of
// an automatic run, and nothing else writes to those cells, nor changes the
// text window, until it stops. So once a text is in its place (within one row,
// no scrolling), writing it again would change no cell: only the cursor goes
// where the write would leave it. Those writes took most of the time of a run.
class RepeatedWrite {
 public:
  void At(Console& console, int column, int row, std::string_view text) {
    if (written_) {
      console.MoveCursor(afterColumn_, afterRow_);
      return;
    }
    console.MoveCursor(column, row);
    const bool placed = console.CursorColumn() == column && console.CursorRow() == row;
    console.WriteText(text);
    afterColumn_ = console.CursorColumn();
    afterRow_ = console.CursorRow();
    written_ = placed && afterRow_ == row && afterColumn_ == column + static_cast<int>(text.size());
  }
  // Whether another write would only move the cursor.
  bool repeats() const { return written_; }

 private:
  bool written_ = false;
  int afterColumn_ = 0, afterRow_ = 0;
};

// The end of a run, after the cycle that made it stop.
void StopAfterCycle(Program& p) {
  p.machine.StopAddress = p.machine.MicroCounter;
  ShowRunStatus(p);
  DrawMarker(p);
  p.console.Beep(100, 30);
}

// Stopped before a row with a breakpoint: as after a step, with its own text.
void StopAtBreakpoint(Program& p) {
  p.machine.StopAddress = p.machine.MicroCounter;
  ShowRunStatus(p);
  WriteStatusLine(p, StatusBreakpointText());
  DrawMarker(p);
  p.console.Beep(100, 30);
}

}  // namespace

std::string_view StatusStartText() {
  static const std::string t = Cp866("  Начало программы  ");
  return t;
}
std::string_view StatusFinishedText() {
  static const std::string t = Cp866("Программа выполнена.");
  return t;
}
std::string_view StatusInterruptedText() {
  static const std::string t = Cp866("Программа прервана. ");
  return t;
}
std::string_view StatusBreakpointText() {
  static const std::string t = Cp866("Точка останова.     ");
  return t;
}
std::string_view StatusEditingText() {
  static const std::string t = Cp866("Режим редактирования");
  return t;
}

void WriteStatusLine(Program& p, std::string_view text) {
  WriteAtCursor(p, layout::kStatusLine, text);
}

void DrawMarker(Program& p) {
  static const char marker[] = {static_cast<char>(205), 16};
  WriteAtCursor(p, MarkerColumn(p), p.editor.GridTop + p.machine.MicroCounter,
                std::string_view(marker, 2));
}

void EraseMarker(Program& p) {
  WriteAtCursor(p, MarkerColumn(p), p.editor.GridTop + p.machine.MicroCounter, "  ");
}

void RunMicroprogram(Program& p) {
  MachineState& m = p.machine;
  if ((!p.run.RunStarted || p.run.EditedSinceStart) && !StartAfresh(p)) return;
  const bool automatic = p.run.RunMode == RunModeKind::Automatic;
  RepeatedWrite blankStatus;
  std::array<RepeatedWrite, kAddresses> erasedMarker;
  uint16_t erasedRows = 0;  // the rows whose marker erase is a repeat
  auto eraseMarker = [&](unsigned row) {
    erasedMarker[row].At(p.console, p.editor.GridLeft - 2, p.editor.GridTop + static_cast<int>(row),
                         "  ");
    if (erasedMarker[row].repeats()) erasedRows = static_cast<uint16_t>(erasedRows | (1u << row));
  };
  // A breakpoint stops the run before its row, but never before the first
  // cycle of an F6, so that F6 goes on from a breakpoint: no batch runs into
  // a row that has one.
  uint16_t breakpointRows = 0;
  for (int a = 0; a < kAddresses; ++a)
    if (p.run.Breakpoints[a]) breakpointRows = static_cast<uint16_t>(breakpointRows | (1u << a));
  bool firstCycle = true;
  for (;;) {
    blankStatus.At(p.console, 58, 23, kBlankStatus);
    // Each cycle writes the blank status, polls the keyboard and erases the
    // marker at its row. While the writes are repeats and the console is sure
    // to find no key, the cycles go in one batch, the polls counted; only the
    // cursor shows them, and it goes where the last of them would leave it.
    if (automatic && blankStatus.repeats()) {
      p.history.Record(p);
      const CycleRun batch = RunTranslatedCycles(
          m, p.pathMarks, p.store, p.console.QuietPolls(),
          static_cast<uint16_t>(erasedRows & ~breakpointRows));
      if (batch.cycles > 0) {
        p.console.SkipQuietPolls(batch.cycles);
        p.run.CyclesInRun += static_cast<uint64_t>(batch.cycles);
        p.run.LastExecutedAddress = static_cast<int8_t>(batch.lastAddress);
        eraseMarker(batch.lastAddress);
        if (batch.pastEnd) return StopAfterCycle(p);
        blankStatus.At(p.console, 58, 23, kBlankStatus);
      }
    }
    if (!firstCycle && m.MicroCounter < kAddresses && p.run.Breakpoints[m.MicroCounter])
      return StopAtBreakpoint(p);
    firstCycle = false;
    p.history.Record(p);
    const uint8_t address = m.MicroCounter;
    BeginCycle(m, p.pathMarks, p.store);
    if (p.console.KeyPressed()) {
      p.editor.LastKey = p.console.ReadKey();
      if (p.editor.LastKey == key::Esc) {
        p.history.DiscardLast();  // the cycle was begun, not done
        WriteStatusLine(p, StatusInterruptedText());
        return;
      }
    }
    // The marker row is that of MicroCounter, which the ALU step leaves alone.
    if (m.MicroCounter < kAddresses)
      eraseMarker(m.MicroCounter);
    else
      EraseMarker(p);
    FinishCycle(m, p.pathMarks);
    ++p.run.CyclesInRun;
    p.run.LastExecutedAddress = static_cast<int8_t>(address);
    if (m.MicroCounter <= p.store.LastUsedAddress && automatic) continue;
    return StopAfterCycle(p);
  }
}

void StepBack(Program& p) {
  const int markerRow = p.editor.GridTop + p.machine.MicroCounter;
  if (!p.history.TakeBack(p)) {
    p.console.Beep(100, 75);
    return;
  }
  WriteAtCursor(p, MarkerColumn(p), markerRow, "  ");
  ShowStatusPanels(p);
  WriteStatusLine(p, kBlankStatus);
  DrawMarker(p);
}

void ShowRunStatus(Program& p) {
  ApplyEndOfRun(p);
  WriteRunStatus(p);
}

void WriteRunStatus(Program& p) {
  const MachineState& m = p.machine;
  WriteStatusLine(p, kBlankStatus);
  if (m.StopAddress == m.RunStartAddress && !p.files.FileUnnamed)
    WriteStatusLine(p, StatusStartText());
  if (m.StopAddress > p.store.LastUsedAddress) WriteStatusLine(p, StatusFinishedText());
}

void ShowStatusPanels(Program& p) {
  const MachineState& m = p.machine;
  auto digits = [](std::initializer_list<uint8_t> bits) {
    std::string s;
    for (uint8_t b : bits) s += static_cast<char>('0' + (b & 1));
    return s;
  };
  using namespace layout;
  WriteAtCursor(p, PanelDigits(PanelMicroCounter), ToBinaryText(m.MicroCounter, 4));
  WriteAtCursor(p, PanelDigits(PanelY), ToBinaryText(m.Y, 4));
  WriteAtCursor(p, PanelDigits(PanelFlags), digits({m.CY, m.OVR, m.F3, m.Z}));
  WriteAtCursor(p, PanelDigits(PanelLatch),
                digits({m.StatusLatch[LatchCY], m.StatusLatch[LatchOVR], m.StatusLatch[LatchF3],
                        m.StatusLatch[LatchZ]}));
  WriteAtCursor(p, PanelDigits(PanelShiftLines), digits({m.PQ3, m.PQ0, m.PR3, m.PR0}));
  WriteAtCursor(p, PanelDigits(PanelYLatch), ToBinaryText(m.YLatch, 4));
}

}  // namespace k1804
