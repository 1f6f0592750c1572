/*
 * Switches the console between text and graphics, draws the title, frame and key line around a
 * diagram, and supplies the text and arrow primitives used inside it. DrawDiagramTitle clears the
 * screen, so it has to run before DrawDiagramFooter; both end on the same viewport. The primitives
 * draw through p.graphics and share its current color, which some of them change.
 */
#include "diagrams/diagram_drawing.h"

#include "platform/cp866.h"
#include "platform/host.h"

namespace k1804 {

// A missing host counts as success; only a host that refuses gives false, and then the console is
// left untouched.
bool StartGraphics(Program& p) {
  Host* host = p.console.host();
  if (host && !host->EnterGraphics()) return false;
  p.console.SetGraphicsFrame(&p.graphics.frame());
  return true;
}

// The console lets go of its frame pointer before Release is called.
void CloseGraphics(Program& p) {
  p.console.SetGraphicsFrame(nullptr);
  if (Host* host = p.console.host()) host->LeaveGraphics();
  p.graphics.Release();
}

void DrawDiagramTitle(Program& p, std::string_view title) {
  Graphics& g = p.graphics;
  const int th = g.TextHeight("M");
  g.SetColor(diagram::Frame);
  g.ClearDevice();
  g.SetTextJustify(HorizontalJustify::Centre, VerticalJustify::Top);
  g.SetViewPort(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.OutTextXY(g.GetMaxX() / 2, 2, title);
  g.SetViewPort(0, th + 4, g.GetMaxX(), g.GetMaxY() - th - 4, true);
  g.SetColor(diagram::Frame);
  g.SetLineStyleSolid();
  // Coordinates are relative to the viewport. With 480 rows and th = 8 it starts at row 12, so a
  // bottom of 455 is screen row 467, and the viewport set next lies one pixel inside, rows 13 to
  // 466.
  g.Rectangle(0, 0, g.GetMaxX(), g.GetMaxY() - 2 * th - 8);
  g.SetViewPort(1, th + 5, g.GetMaxX() - 1, g.GetMaxY() - th - 5, true);
}

void DrawDiagramFooter(Program& p, std::string_view keyLine) {
  Graphics& g = p.graphics;
  const int th = g.TextHeight("M");
  g.SetViewPort(0, 0, g.GetMaxX(), g.GetMaxY(), true);
  g.SetColor(diagram::Frame);
  g.SetTextJustify(HorizontalJustify::Centre, VerticalJustify::Top);
  g.SetLineStyleSolid();
  g.SetFillStyleEmpty();
  g.Bar(0, g.GetMaxY() - th - 4, g.GetMaxX(), g.GetMaxY());
  g.Rectangle(0, g.GetMaxY() - th - 4, g.GetMaxX(), g.GetMaxY());
  g.OutTextXY(g.GetMaxX() / 2, g.GetMaxY() - th - 2, keyLine);
  g.SetViewPort(1, th + 5, g.GetMaxX() - 1, g.GetMaxY() - th - 5, true);
}

namespace diagram {

void Text(Program& p, int x, int y, std::string_view text) { p.graphics.OutTextXY(x, y, text); }

// A run whose length is not a whole number of cells still reaches its end:
// the last cell is drawn at the end position, overlapping the one before.
void Row(Program& p, char glyph, int x1, int x2, int y) {
  const std::string_view g(&glyph, 1);
  for (int x = x1; x <= x2; x += 8) p.graphics.OutTextXY(x, y, g);
  if ((x2 - x1) % 8 != 0) p.graphics.OutTextXY(x2, y, g);
}

void Column(Program& p, char glyph, int x, int y1, int y2) {
  const std::string_view g(&glyph, 1);
  for (int y = y1; y <= y2; y += 8) p.graphics.OutTextXY(x, y, g);
  if ((y2 - y1) % 8 != 0) p.graphics.OutTextXY(x, y2, g);
}

void Arrow(Program& p, int x, int y, char glyph, bool active) {
  p.graphics.SetColor(active ? Active : Idle);
  p.graphics.OutTextXY(x, y, std::string_view(&glyph, 1));
}

void ClearRunStatus(Program& p, int x, int y) {
  const MachineState& m = p.machine;
  if (m.MicroCounter == m.RunStartAddress && !p.run.RunStarted) return;
  p.graphics.SetColor(Erase);
  p.graphics.OutTextXY(x, y, std::string(19, FullBlock));
}

void ShowRunStatusText(Program& p, int x, int y) {
  static const std::string finished = Cp866("Программа выполнена");
  // Padded to the 19 cells of the other text, so that centring keeps it on the field
  // ClearRunStatus blanks.
  static const std::string start = Cp866("Начало программы   ");
  const MachineState& m = p.machine;
  p.graphics.SetColor(Idle);
  if (m.StopAddress > p.store.LastUsedAddress) p.graphics.OutTextXY(x, y, finished);
  if (m.StopAddress == m.RunStartAddress && !p.files.FileUnnamed) p.graphics.OutTextXY(x, y, start);
}

// The top lies one slot above the pointer: a pointer of 1 reads slot 2. A pointer of 255 wraps to
// slot 0, and a slot past the end gives 0.
uint8_t StackTop(const MachineState& m) {
  if (m.StackPointer == 4) return 0;  // an empty stack popped once more: nothing there
  const uint8_t slot = static_cast<uint8_t>(m.StackPointer + 1);
  return slot < m.AddressStack.size() ? m.AddressStack[slot] : 0;
}

}  // namespace diagram
}  // namespace k1804
