#pragma once
// The 640x480 graphics screen drawn in a terminal through chafa: as an image
// where the terminal shows images (sixel, kitty, iTerm2), else as coloured
// symbols.
#include <string>
#include <vector>

#include "hosts/terminal/terminal_colours.h"
#include "platform/framebuffer.h"

struct ChafaTermInfo;

namespace k1804 {

enum class PictureKind { Symbols, Sixels, Kitty, Iterm2 };

// Decides from the environment (NAME=value strings) what the terminal shows.
// Inside tmux or screen only symbols get through reliably.
PictureKind ChoosePictureKind(const std::vector<std::string>& environment);

struct PictureArea {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;   // pixels of one cell; 0: not known
  int cellHeight = 0;
};

class TerminalPicture {
 public:
  TerminalPicture(PictureKind kind, ColourDepth depth, bool trueColour);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  PictureKind kind() const { return kind_; }
  // What to write to the terminal to draw the frame, centred in the area.
  std::string Render(const Framebuffer& frame, const PictureArea& area) const;
  // What removes the picture before text comes back (kitty keeps its images
  // above the text until told otherwise).
  std::string Erase() const;

 private:
  PictureKind kind_;
  ColourDepth depth_;
  bool trueColour_;
  ChafaTermInfo* termInfo_ = nullptr;
};

}  // namespace k1804
