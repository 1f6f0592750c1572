#pragma once
// The pieces of the diagram screens: the shell shared by both screens, the ALU
// slice diagram and the sequencer diagram, each drawn once and then brought up
// to date after every step.
#include <cstdint>
#include <string>
#include <string_view>

#include "program/program.h"

namespace k1804 {

// Colors of the diagrams.
namespace diagram {
constexpr uint8_t Erase = 0, Idle = 3, Active = 4, Frame = 15;
// Glyphs of the 8x8 font used as arrowheads.
constexpr char ArrowRight = 16, ArrowLeft = 17, ArrowDown = 31;
constexpr char FullBlock = static_cast<char>(219);
}  // namespace diagram

// The framed drawing area of a diagram screen; all diagram positions are
// relative to its top-left corner.
constexpr int kDiagramAreaLeft = 1, kDiagramAreaTop = 13, kDiagramAreaRight = 638,
              kDiagramAreaBottom = 466;

// Enters graphics mode and points the console at the framebuffer, so that
// waits for a key show the diagrams. false: this host cannot show graphics.
bool StartGraphics(Program& p);
// Leaves graphics mode; the text screen is shown again.
void CloseGraphics(Program& p);

// Clears the screen, writes the title, frames the diagram area and leaves it
// as the viewport.
void DrawDiagramTitle(Program& p, std::string_view title);
// The key line in a framed bar at the bottom; leaves the diagram area as the
// viewport.
void DrawDiagramFooter(Program& p, std::string_view keyLine);

void DrawAluDiagram(Program& p);
void ShowAluValues(Program& p);
void ShowAluPaths(Program& p);

void DrawSequencerDiagram(Program& p);
void ShowSequencerValues(Program& p);
void ShowSequencerPaths(Program& p);

// Helpers shared by the two diagrams (texts are code page 866, centred on x).
namespace diagram {
// The text once at (x, y) in the current color.
void Text(Program& p, int x, int y, std::string_view text);
// The glyph repeated every 8 pixels from x1 to x2 on row y (x2 always reached).
void Row(Program& p, char glyph, int x1, int x2, int y);
// The glyph repeated every 8 pixels from y1 to y2 in column x (y2 always reached).
void Column(Program& p, char glyph, int x, int y1, int y2);
// An arrowhead in red when the path was used, else cyan.
void Arrow(Program& p, int x, int y, char glyph, bool active);
// The 19-character run-status field at (x, y): cleared when the machine has
// moved on, then "Программа выполнена" or "Начало программы   " as the run stands.
void ClearRunStatus(Program& p, int x, int y);
void ShowRunStatusText(Program& p, int x, int y);
// The value a read of the stack's top gives, without popping.
uint8_t StackTop(const MachineState& m);
}  // namespace diagram

}  // namespace k1804
