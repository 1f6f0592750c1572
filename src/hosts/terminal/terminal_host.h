#pragma once
// The terminal host: the text screen drawn in a terminal through ncursesw,
// keys read from it, the diagrams drawn through chafa.
#include <chrono>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_picture.h"
#include "platform/framebuffer.h"
#include "platform/host.h"

struct screen;  // ncurses' SCREEN

namespace k1804 {

// The terminal on the standard input and output, or nullptr with the reason
// when there is none that can show the program.
std::unique_ptr<Host> MakeTerminalHost(std::string& whyNot,
                                       PictureChoice picture = PictureChoice::Auto);

class TerminalHost final : public Host {
 public:
  struct Options {
    int inputFd = 0;
    int outputFd = 1;
    std::string terminalType;  // empty: $TERM
    // Put the terminal back when a signal ends the program. Off for hosts
    // made inside tests.
    bool handleSignals = true;
    // How the diagrams are shown.
    PictureChoice picture = PictureChoice::Auto;
  };
  static std::unique_ptr<TerminalHost> Open(const Options& options, std::string& whyNot);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  void ShowText(const TextScreen& screen) override;
  bool EnterGraphics() override;
  void ShowGraphics(const Framebuffer& frame) override;
  void LeaveGraphics() override;
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  // It looks at the terminal at most once a millisecond anyway (kLookInterval);
  // asked every 1024 cycles of an automatic run, sixteen times the common
  // interval, the run control's work at each ask (that cycle a step at a
  // time, the key test, the cursor, the clock) stays about a per cent of
  // the translated cycles' time, and a look still comes every few
  // microseconds, well within the millisecond.
  int PollInterval() const override { return host_timing::kTerminalPollInterval; }
  std::string StudyKeyInstead(std::string_view key) const override {
    return keyTable_.Instead(key);
  }
  void EndSession(const TextScreen& finalScreen) override;
  void AttachSidePanel(const SidePanel* panel) override { side_ = panel; }

  ColorDepth colorDepth() const { return depth_; }
  PictureKind pictureKind() const { return picture_->kind(); }
  bool tooSmall() const { return tooSmall_; }

 private:
  explicit TerminalHost(const Options& options);
  bool Start(std::string& whyNot);
  void SetUpColors();
  void SetUpGlyphs();
  void DefineExtraKeys();
  void ArmRestoration();
  void DisarmRestoration();
  void Draw(const TextScreen& screen);
  bool Differs(const TextScreen& screen) const;
  bool SideVisible() const;
  // Draws the changed cells of the panel beside the screen (or blanks the
  // room when it was shown and is not any more); true when it wrote.
  bool DrawSide();
  // The one writer of cells: cells at (column, row) of the terminal, in one call.
  void WriteCells(int row, int column, std::span<const Cell> cells);
  void PlaceCursor(const TextScreen& screen);
  void ShowSizeNotice();
  void DrawPicture(const Framebuffer& frame);
  void DrawDiagramText(const Framebuffer& frame);
  void OnResize();
  void ReadKeys(KeyQueue& keys);
  void ReadEscape(KeyQueue& keys);
  void PushUnlessTooSmall(char32_t character, KeyQueue& keys);
  void TakeCursesKey(int code, KeyQueue& keys);
  bool WaitForInput(int timeoutMs);
  void WriteRaw(const std::string& bytes);
  void WriteBytes(std::string_view bytes);
  PictureArea Area() const;
  static uint64_t PixelsDigest(const Framebuffer& frame);
  void RefreshDuringPolls(std::chrono::steady_clock::time_point now);

  Options options_;
  std::string savedLocale_;
  FILE* inFile_ = nullptr;
  FILE* outFile_ = nullptr;
  ::screen* curses_ = nullptr;
  bool ended_ = false;
  ColorDepth depth_ = ColorDepth::Mono;
  bool trueColor_ = false;
  std::string cursorShapeOn_, cursorShapeOff_;

  // Per code page 866 byte and per attribute, prepared once.
  std::vector<wchar_t> glyphs_;
  TerminalKeyTable keyTable_;  // the function keys as this terminal sends them
  std::vector<unsigned> cellAttributes_;
  std::vector<short> cellPairs_;

  const TextScreen* screen_ = nullptr;
  TextScreen shown_;
  bool shownValid_ = false;
  int cursorState_ = -1;  // what curs_set was last told
  bool tooSmall_ = false;

  // The study panel right of the 80 columns, when the terminal has 120.
  const SidePanel* side_ = nullptr;
  SideCells sideShown_{};
  bool sideShownValid_ = false;

  bool graphics_ = false;
  const Framebuffer* frame_ = nullptr;
  std::unique_ptr<TerminalPicture> picture_;
  // The pixels last drawn, while the diagrams are on; freed when they leave.
  // A digest of the pixels on the terminal, not a copy of them (300 KB).
  uint64_t pictureShown_ = 0;
  bool pictureValid_ = false;

  std::chrono::steady_clock::time_point lastLook_{};
  std::chrono::steady_clock::time_point lastDraw_{};
  int emptyWakeUps_ = 0;
};

}  // namespace k1804
