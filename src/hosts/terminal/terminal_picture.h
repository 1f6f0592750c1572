#pragma once
// The 640x480 graphics screen drawn in a terminal through chafa: as an image
// where the terminal shows images (sixel, kitty, iTerm2), as colored symbols
// when asked for; else the diagrams come as text, from their drawing list.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_colors.h"
#include "platform/framebuffer.h"

struct ChafaTermInfo;

namespace k1804 {

enum class PictureKind { Text, Symbols, Sixels, Kitty, Iterm2 };

// --picture and K1804_PICTURE: auto|kitty|sixel|iterm|symbols|text.
enum class PictureChoice { Auto, Kitty, Sixels, Iterm2, Symbols, Text };
// false: not one of the names.
bool ParsePictureChoice(std::string_view name, PictureChoice& choice);
constexpr const char* kPictureChoiceNames = "auto|kitty|sixel|iterm|symbols|text";

// Decides from the environment (NAME=value strings) what the terminal shows:
// an image where the terminal has them and is not inside tmux or screen
// (images do not get through them), the text rendering otherwise.
PictureKind ChoosePictureKind(const std::vector<std::string>& environment);
PictureKind ResolvePictureChoice(PictureChoice choice, const std::vector<std::string>& environment);

struct PictureArea {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;  // pixels of one cell; 0: not known
  int cellHeight = 0;
};

// Takes the bytes of a picture piece by piece, as they are made.
using PictureSink = std::function<void(std::string_view)>;

class TerminalPicture {
 public:
  TerminalPicture(PictureKind kind, ColorDepth depth, bool trueColor);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  PictureKind kind() const { return kind_; }
  // Writes what draws the frame, centred in the area, to the terminal through
  // `write`: in bands of a few rows of cells, each an image (or rows of
  // symbols) of its own, so that no more than a band's pixels and encoded
  // text are held at any time.
  void Render(const Framebuffer& frame, const PictureArea& area, const PictureSink& write) const;
  // The same bytes, gathered.
  std::string Render(const Framebuffer& frame, const PictureArea& area) const;
  // What removes the picture before text comes back (kitty keeps its images
  // above the text until told otherwise).
  std::string Erase() const;

 private:
  // About this many of the terminal's pixels a band; a picture of 640x480 at
  // its own size comes in eight bands.
  static constexpr int kBandPixels = 40 * 1024;
  struct Layout {
    int columns = 0, rows = 0;  // the picture's cells
    int left = 1;               // its first column, from 1
    int cellWidth = 0, cellHeight = 0;
    int bandRows = 1;
  };
  Layout Fit(const PictureArea& area) const;
  void RenderBand(const Framebuffer& frame, const Layout& layout, int top, int bottom,
                  const PictureSink& write) const;

  PictureKind kind_;
  ColorDepth depth_;
  bool trueColor_;
  ChafaTermInfo* TermInfo() const;
  mutable ChafaTermInfo* termInfo_ = nullptr;  // made at the first picture
};

}  // namespace k1804
