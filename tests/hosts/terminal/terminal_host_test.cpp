// The terminal host: key and color tables, the host itself on a
// pseudo-terminal, and the whole program under tmux.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <cctype>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backups/backup_store.h"
#include "diagrams/diagram_drawing.h"
#include "main_screen/main_screen.h"
#include "program/program.h"
#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_picture.h"
#include "platform/cp866.h"
#include "platform/framebuffer.h"
#include "test_support.h"

// ncurses keeps one block from its first newterm() to the end of the
// process; the hosts these tests open one after another are not to blame.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

namespace k1804 {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

Bytes Drain(KeyQueue& keys) {
  Bytes out;
  while (!keys.Empty()) out.push_back(keys.Pop());
  return out;
}

// --- keys -------------------------------------------------------------------

struct CursesKeyCase {
  int code;
  const char* name;
  Bytes expected;  // empty: not a DOS key
};

TEST(TerminalKeys, CursesKeysBecomeDosBytes) {
  const std::vector<CursesKeyCase> cases = {
      {KEY_F(1), "", {0, 59}},
      {KEY_F(2), "", {0, 60}},
      {KEY_F(9), "", {0, 67}},
      {KEY_F(10), "", {0, 68}},
      {KEY_F(11), "", {}},
      {KEY_F(12), "", {}},
      {KEY_F(13), "", {0, 84}},
      {KEY_F(22), "", {0, 93}},
      {KEY_F(25), "", {0, 94}},
      {KEY_F(34), "", {0, 103}},
      {KEY_F(37), "", {}},
      {KEY_F(49), "", {0, 104}},
      {KEY_HOME, "", {0, 71}},
      {KEY_FIND, "", {0, 71}},
      {KEY_A1, "", {0, 71}},
      {KEY_UP, "", {0, 72}},
      {KEY_PPAGE, "", {0, 73}},
      {KEY_LEFT, "", {0, 75}},
      {KEY_RIGHT, "", {0, 77}},
      {KEY_END, "", {0, 79}},
      {KEY_SELECT, "", {0, 79}},
      {KEY_DOWN, "", {0, 80}},
      {KEY_NPAGE, "", {0, 81}},
      {KEY_IC, "", {0, 82}},
      {KEY_DC, "", {0, 83}},
      {KEY_BTAB, "", {0, 15}},
      {KEY_BACKSPACE, "", {8}},
      {KEY_ENTER, "", {13}},
      {KEY_MOUSE, "", {}},
      {KEY_B2, "", {}},
      {KEY_MAX + 5, "kLFT5", {0, 115}},
      {KEY_MAX + 6, "kRIT5", {0, 116}},
      {KEY_MAX + 7, "kHOM5", {0, 119}},
      {KEY_MAX + 8, "kUP3", {}},
  };
  for (const CursesKeyCase& c : cases) {
    KeyQueue keys;
    const bool pushed = PushCursesKey(c.code, c.name, keys);
    EXPECT_EQ(pushed, !c.expected.empty()) << "key " << c.code << " " << c.name;
    EXPECT_EQ(Drain(keys), c.expected) << "key " << c.code << " " << c.name;
  }
}

TEST(TerminalKeys, TypedCharactersBecomeCodePage866) {
  const std::vector<std::pair<char32_t, Bytes>> cases = {
      {U'1', {49}},   {U'0', {48}},   {U' ', {32}},   {U'a', {97}},   {U'\r', {13}},
      {U'\t', {9}},   {27, {27}},     {8, {8}},       {0x7F, {8}},    {1, {1}},
      {0, {0, 3}},    {U'й', {0xA9}}, {U'Й', {0x89}}, {U'ё', {0xF1}}, {U'Ё', {0xF0}},
      {U'я', {0xEF}}, {U'п', {0xAF}}, {U'р', {0xE0}}, {U'№', {0xFC}}, {U'中', {}},
      {U'é', {}},
  };
  for (const auto& [character, expected] : cases) {
    KeyQueue keys;
    EXPECT_EQ(PushTypedCharacter(character, keys), !expected.empty())
        << "U+" << std::hex << static_cast<uint32_t>(character);
    EXPECT_EQ(Drain(keys), expected) << "U+" << std::hex << static_cast<uint32_t>(character);
  }
}

// --- colors ----------------------------------------------------------------

TEST(TerminalColors, DosColorsInAnsiOrder) {
  const std::array<int, 16> expected = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos)
    EXPECT_EQ(DosToAnsi(dos), expected[dos]) << "DOS color " << dos;
}

TEST(TerminalColors, VgaPaletteInXterm256) {
  // black, blue, green, cyan, red, magenta, brown, light grey, dark grey,
  // light blue, light green, light cyan, light red, light magenta, yellow, white
  const std::array<int, 16> expected = {16,  19, 34, 37, 124, 127, 130, 248,
                                        240, 63, 83, 87, 203, 207, 227, 231};
  for (int dos = 0; dos < 16; ++dos)
    EXPECT_EQ(NearestXterm256(kVgaPalette[dos]), expected[dos]) << "DOS color " << dos;
}

TEST(TerminalColors, DepthFollowsTheTerminal) {
  EXPECT_EQ(ChooseColorDepth(256, 65536), ColorDepth::Palette256);
  EXPECT_EQ(ChooseColorDepth(256, 64), ColorDepth::Ansi8);
  EXPECT_EQ(ChooseColorDepth(16, 256), ColorDepth::Ansi16);
  EXPECT_EQ(ChooseColorDepth(8, 64), ColorDepth::Ansi8);
  EXPECT_EQ(ChooseColorDepth(8, 63), ColorDepth::Mono);
  EXPECT_EQ(ChooseColorDepth(0, 0), ColorDepth::Mono);
}

TEST(TerminalColors, StylesOfAttributes) {
  struct Case {
    uint8_t attribute;
    ColorDepth depth;
    TerminalStyle expected;
  };
  const std::vector<Case> cases = {
      // white on green: the main screen
      {0x2F, ColorDepth::Palette256, {231, 34, false, false, false}},
      {0x2F, ColorDepth::Ansi16, {15, 2, false, false, false}},
      {0x2F, ColorDepth::Ansi8, {7, 2, true, false, false}},
      // yellow on blue, blinking: blink is the only thing bit 7 changes
      {0x9E, ColorDepth::Ansi16, {11, 4, false, true, false}},
      {0x9E, ColorDepth::Ansi8, {3, 4, true, true, false}},
      // red on cyan
      {0x34, ColorDepth::Ansi16, {1, 6, false, false, false}},
      // black on light grey (the key names) is reverse video without colors
      {0x70, ColorDepth::Mono, {-1, -1, false, false, true}},
      {0x2F, ColorDepth::Mono, {-1, -1, true, false, false}},
  };
  for (const Case& c : cases) {
    const TerminalStyle s = StyleForAttribute(c.attribute, c.depth);
    const auto text = [](const TerminalStyle& t) {
      std::ostringstream out;
      out << t.foreground << "/" << t.background << (t.bold ? " bold" : "")
          << (t.blink ? " blink" : "") << (t.reverse ? " reverse" : "");
      return out.str();
    };
    EXPECT_EQ(text(s), text(c.expected)) << "attribute " << std::hex << int(c.attribute);
  }
}

TEST(TerminalColors, EveryAttributeHasItsOwnPair) {
  for (ColorDepth depth : {ColorDepth::Palette256, ColorDepth::Ansi16, ColorDepth::Ansi8}) {
    std::vector<int> owner(PairCount(depth) + 1, -1);
    for (int attribute = 0; attribute < 128; ++attribute) {
      const int pair = PairForAttribute(static_cast<uint8_t>(attribute), depth);
      ASSERT_GE(pair, 0);
      ASSERT_LE(pair, PairCount(depth));
      // Ansi8 shares a pair between a color and its bright form (bold tells them apart).
      const int key = depth == ColorDepth::Ansi8 ? (attribute & 0x77) : attribute;
      if (owner[pair] == -1) owner[pair] = key;
      EXPECT_EQ(owner[pair], key) << "attribute " << attribute;
    }
    // Blink does not need a pair of its own.
    EXPECT_EQ(PairForAttribute(0x9E, depth), PairForAttribute(0x1E, depth));
  }
}

TEST(TerminalColors, EscapeSequencesForTheReleaseNotice) {
  EXPECT_EQ(SgrForAttribute(0x2F, ColorDepth::Ansi16), "\x1b[0;97;42m");
  EXPECT_EQ(SgrForAttribute(0x2F, ColorDepth::Palette256), "\x1b[0;38;5;231;48;5;34m");
  EXPECT_EQ(SgrForAttribute(0x2F, ColorDepth::Ansi8), "\x1b[0;1;37;42m");
  EXPECT_EQ(SgrForAttribute(0x07, ColorDepth::Ansi16), "\x1b[0;37;40m");
  EXPECT_EQ(SgrForAttribute(0x2F, ColorDepth::Mono), "\x1b[0;1m");
}

// --- pictures ---------------------------------------------------------------

TEST(TerminalPicture, KindFollowsTheEnvironment) {
  struct Case {
    std::vector<std::string> environment;
    PictureKind expected;
  };
  const std::vector<Case> cases = {
      // no images: the text rendering, never the symbol mosaic unasked
      {{"TERM=xterm-256color"}, PictureKind::Text},
      {{"TERM=foot"}, PictureKind::Sixels},
      {{"TERM=mlterm"}, PictureKind::Sixels},
      {{"TERM=xterm-kitty"}, PictureKind::Kitty},
      {{"TERM=xterm-256color", "KITTY_WINDOW_ID=3"}, PictureKind::Kitty},
      {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, PictureKind::Iterm2},
      // tmux and screen pass no images on
      {{"TERM=foot", "TMUX=/tmp/tmux-0/default,1,0"}, PictureKind::Text},
      {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"}, PictureKind::Text},
      {{"TERM=mlterm", "STY=1234.pts-0.host"}, PictureKind::Text},
      {{"TERM=tmux-256color"}, PictureKind::Text},
      {{"TERM=screen.xterm-256color"}, PictureKind::Text},
      {{"TERM=linux"}, PictureKind::Text},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePictureKind(c.environment), c.expected) << c.environment.front();
}

TEST(TerminalPicture, ChoicesByName) {
  const std::vector<std::string> foot = {"TERM=foot"}, tmux = {"TERM=foot", "TMUX=/tmp/t,1,0"};
  struct Case {
    const char* name;
    PictureKind inFoot, inTmux;  // what it gives in foot and in tmux inside foot
  };
  const Case cases[] = {{"auto", PictureKind::Sixels, PictureKind::Text},
                        {"kitty", PictureKind::Kitty, PictureKind::Kitty},
                        {"sixel", PictureKind::Sixels, PictureKind::Sixels},
                        {"iterm", PictureKind::Iterm2, PictureKind::Iterm2},
                        {"symbols", PictureKind::Symbols, PictureKind::Symbols},
                        {"text", PictureKind::Text, PictureKind::Text}};
  for (const Case& c : cases) {
    PictureChoice choice{};
    ASSERT_TRUE(ParsePictureChoice(c.name, choice)) << c.name;
    EXPECT_EQ(ResolvePictureChoice(choice, foot), c.inFoot) << c.name;
    EXPECT_EQ(ResolvePictureChoice(choice, tmux), c.inTmux) << c.name;
  }
  PictureChoice choice{};
  for (const char* wrong : {"", "Kitty", "sixels", "ascii", "auto "})
    EXPECT_FALSE(ParsePictureChoice(wrong, choice)) << wrong;
}

Framebuffer HalfRedFrame() {
  Framebuffer frame;
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth / 2; ++x) frame.set(x, y, 4);
  return frame;
}

TEST(TerminalPicture, SymbolsFillTheTerminalRowByRow) {
  const TerminalPicture picture(PictureKind::Symbols, ColorDepth::Palette256, false);
  PictureArea area;
  area.columns = 100;
  area.rows = 30;
  const std::string out = picture.Render(HalfRedFrame(), area);
  // 640x480 in cells twice as high as wide: 80 columns by 30 rows, centred.
  EXPECT_NE(out.find("\x1b[1;11H"), std::string::npos);
  EXPECT_NE(out.find("\x1b[30;11H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[31;"), std::string::npos);
  EXPECT_EQ(out.find('\n'), std::string::npos);
  // The red half in the palette's red (124) as a color.
  EXPECT_NE(out.find("5;124m"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
}

// Each kind of image by its introducer, and nothing of the others.
TEST(TerminalPicture, EachKindWritesItsOwnEscapeSequences) {
  struct Case {
    PictureKind kind;
    const char* introducer;
  };
  const Case cases[] = {{PictureKind::Kitty, "\x1b_G"},
                        {PictureKind::Sixels, "\x1bP"},
                        {PictureKind::Iterm2, "\x1b]1337;File="},
                        {PictureKind::Symbols, "\x1b[38;"}};
  PictureArea area;
  area.cellWidth = 10;
  area.cellHeight = 20;
  for (const Case& c : cases) {
    const std::string out =
        TerminalPicture(c.kind, ColorDepth::Palette256, true).Render(HalfRedFrame(), area);
    EXPECT_NE(out.find(c.introducer), std::string::npos) << static_cast<int>(c.kind);
    for (const Case& other : cases) {
      if (other.kind == c.kind || other.kind == PictureKind::Symbols) continue;
      EXPECT_EQ(out.find(other.introducer), std::string::npos)
          << static_cast<int>(c.kind) << " also has " << static_cast<int>(other.kind);
    }
  }
}

// Where each image of a picture is put: the rows of its cursor moves.
std::vector<int> ImageRows(const std::string& out, std::string_view introducer) {
  std::vector<int> rows;
  for (size_t at = out.find(introducer); at != std::string::npos;
       at = out.find(introducer, at + 1)) {
    const size_t move = out.rfind("\x1b[", at);
    rows.push_back(std::atoi(out.c_str() + move + 2));
  }
  return rows;
}

// A picture comes in bands of whole rows of cells, each an image of its own,
// so that no more than a band is held at a time: 24 rows of 20 pixels (640x480
// at its size, 64 of the 80 columns, centred) in eight bands of three.
TEST(TerminalPicture, SixelsComeInBandsOfWholeRows) {
  const TerminalPicture picture(PictureKind::Sixels, ColorDepth::Palette256, false);
  PictureArea area;
  area.cellWidth = 10;
  area.cellHeight = 20;
  const std::string out = picture.Render(HalfRedFrame(), area);
  EXPECT_EQ(out.substr(0, 6), "\x1b[1;9H");
  EXPECT_THAT(ImageRows(out, "\x1bP"), testing::ElementsAre(1, 4, 7, 10, 13, 16, 19, 22));
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);  // the last row stays free
  EXPECT_EQ(picture.Erase(), "");
  EXPECT_NE(TerminalPicture(PictureKind::Kitty, ColorDepth::Palette256, true).Erase(), "");
}

std::string DecodeBase64(std::string_view text) {
  static const std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) continue;  // '=' and anything else
    bits = (bits << 6) | static_cast<uint32_t>(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<char>((bits >> held) & 0xFF));
    }
  }
  return bytes;
}

// The kitty images of a picture as RGBA, put one under the other: the header
// of each image ("a=T,...") is followed by its pixels in chunks ("m=1;...").
std::string KittyPixels(const std::string& out) {
  std::string pixels;
  for (size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
    const size_t semicolon = out.find(';', at);
    const size_t end = out.find("\x1b\\", at);
    if (semicolon < end)
      pixels += DecodeBase64(std::string_view(out).substr(semicolon + 1, end - semicolon - 1));
  }
  return pixels;
}

// At the picture's own size the bands together are the screen pixel for pixel.
TEST(TerminalPicture, KittyBandsTogetherAreTheScreen) {
  Framebuffer frame;
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      frame.set(x, y, static_cast<uint8_t>((x / 7 + y / 5) % 16));
  PictureArea area;
  area.cellWidth = 10;
  area.cellHeight = 20;
  const std::string out =
      TerminalPicture(PictureKind::Kitty, ColorDepth::Palette256, true).Render(frame, area);
  EXPECT_THAT(ImageRows(out, "\x1b_Ga=T"), testing::ElementsAre(1, 4, 7, 10, 13, 16, 19, 22));
  const std::string pixels = KittyPixels(out);
  ASSERT_EQ(pixels.size(), frame.pixels.size() * 4);
  size_t wrong = 0;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t rgb = kVgaPalette[frame.pixels[i]];
    const uint32_t got = uint32_t(uint8_t(pixels[i * 4])) << 16 |
                         uint32_t(uint8_t(pixels[i * 4 + 1])) << 8 | uint8_t(pixels[i * 4 + 2]);
    if (got != rgb) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

// --- the host on a pseudo-terminal ------------------------------------------

class PseudoTerminal {
 public:
  explicit PseudoTerminal(int columns = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0; }
  int slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Type(std::string_view bytes) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    ASSERT_EQ(n, static_cast<ssize_t>(bytes.size()));
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // Everything the program wrote: reads until the line has been quiet for a
  // while (the pseudo-terminal hands output over asynchronously).
  std::string Output() {
    std::string out;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 150) <= 0) break;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_EQ(tcgetattr(pty_.slave(), &modesBefore_), 0);
    host_ = OpenHost();
    ASSERT_NE(host_, nullptr) << whyNot_;
    pty_.Output();  // the set-up sequences
  }

  std::unique_ptr<TerminalHost> OpenHost(PictureChoice picture = PictureChoice::Symbols) {
    TerminalHost::Options options;
    options.inputFd = options.outputFd = pty_.slave();
    options.terminalType = "xterm-256color";
    options.handleSignals = false;
    options.picture = picture;
    return TerminalHost::Open(options, whyNot_);
  }

  // The main screen as the program draws it after start-up.
  static TextScreen MainScreen() {
    Program p;
    p.editor.ScreenBackground = 2;
    p.console.SetTextAttribute(0x2F);
    p.console.ClearTextWindow();
    DrawTitleAndKeyBar(p);
    DrawMainScreenBody(p);
    p.console.MoveCursor(53, 8);
    p.console.SyncHardwareCursor();
    return p.console.screen();
  }

  Bytes KeysFor(std::string_view typed, size_t expectedCount) {
    pty_.Type(typed);
    KeyQueue keys;
    for (int tries = 0; tries < 20 && keys.Size() < expectedCount; ++tries)
      host_->WaitForKeys(100ms, keys);
    return Drain(keys);
  }

  PseudoTerminal pty_;
  termios modesBefore_{};
  std::string whyNot_;
  std::unique_ptr<TerminalHost> host_;
};

TEST_F(TerminalHostTest, UsesThe256ColorPalette) {
  EXPECT_EQ(host_->colorDepth(), ColorDepth::Palette256);
  EXPECT_FALSE(host_->tooSmall());
}

TEST_F(TerminalHostTest, SendsOnlyTheCellsThatChanged) {
  TextScreen screen = MainScreen();
  host_->ShowText(screen);
  const std::string full = pty_.Output();
  RecordProperty("fullRedrawBytes", static_cast<int>(full.size()));
  EXPECT_GT(full.size(), 4000u);
  EXPECT_NE(full.find("вес битов"), std::string::npos);
  EXPECT_NE(full.find("Микропроцессорный комплекс К1804"), std::string::npos);
  EXPECT_NE(full.find("\xe2\x96\xbc"), std::string::npos);  // ▼ for byte 31

  // One bit entry: a digit, the status line and the cursor one cell left.
  screen.at(52, 7).character = '1';
  const std::string status = Cp866("Режим редактирования");
  for (size_t i = 0; i < status.size(); ++i)
    screen.at(57 + static_cast<int>(i), 22).character = static_cast<uint8_t>(status[i]);
  screen.cursorColumn = 51;
  host_->ShowText(screen);
  const std::string entry = pty_.Output();
  RecordProperty("bitEntryBytes", static_cast<int>(entry.size()));
  EXPECT_LT(entry.size(), 200u) << "a bit entry took " << entry.size() << " bytes";
  EXPECT_NE(entry.find("Режим редактирования"), std::string::npos);

  screen.at(51, 7).character = '0';
  screen.cursorColumn = 50;
  host_->ShowText(screen);
  EXPECT_LT(pty_.Output().size(), 80u);

  host_->ShowText(screen);
  EXPECT_EQ(pty_.Output(), "");
}

TEST_F(TerminalHostTest, ReadsKeysAsDosBytes) {
  struct Case {
    std::string typed;
    Bytes expected;
  };
  // The sequences of xterm's terminfo entry (keypad transmit mode).
  const std::vector<Case> cases = {
      {"\x1bOP", {0, 59}},
      {"\x1b[21~", {0, 68}},
      {"\x1b[1;5P", {0, 94}},
      {"\x1bOA", {0, 72}},
      {"\x1bOB", {0, 80}},
      {"\x1bOD", {0, 75}},
      {"\x1bOC", {0, 77}},
      {"\x1bOH", {0, 71}},
      {"\x1bOF", {0, 79}},
      {"\x1b[5~", {0, 73}},
      {"\x1b[6~", {0, 81}},
      {"\x1b[2~", {0, 82}},
      {"\x1b[3~", {0, 83}},
      {"\x7f", {8}},
      {"\r", {13}},
      {"\t", {9}},
      {"1 0", {49, 32, 48}},
      {"й", {0xA9}},
      {"Ёж", {0xF0, 0xA6}},
      {"\x1b", {27}},
      {"\x1b[99~1", {49}},
      {"\x1b[1;2A1", {49}},
      {"\x13\x11", {19, 17}},
      // Esc and what comes right after it in the same write (pasted keys,
      // key macros): the program has no Alt keys, so both arrive.
      {"\x1b"
       "1",
       {27, 49}},
      {"\x1bx0", {27, 120, 48}},
      {"\x1bO1", {27, 79, 49}},
      {"\x1b\x1bOA", {27, 0, 72}},
      {"\x1b\x1b"
       "0",
       {27, 27, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    EXPECT_EQ(KeysFor(c.typed, c.expected.size()), c.expected);
  }
}

TEST_F(TerminalHostTest, TooSmallShowsANoticeUntilResized) {
  // The screen lives as long as the session: the host redraws from it.
  const TextScreen screen = MainScreen();
  host_->ShowText(screen);
  pty_.Output();
  pty_.Resize(70, 20);
  raise(SIGWINCH);
  KeyQueue keys;
  host_->WaitForKeys(20ms, keys);
  EXPECT_TRUE(host_->tooSmall());
  EXPECT_NE(pty_.Output().find("80x25"), std::string::npos);
  pty_.Type("1");  // typed blind: dropped
  host_->WaitForKeys(50ms, keys);
  EXPECT_TRUE(keys.Empty());

  pty_.Resize(80, 25);
  raise(SIGWINCH);
  host_->WaitForKeys(20ms, keys);
  EXPECT_FALSE(host_->tooSmall());
  const std::string redrawn = pty_.Output();
  EXPECT_GT(redrawn.size(), 4000u);
  EXPECT_NE(redrawn.find("вес битов"), std::string::npos);
}

TEST_F(TerminalHostTest, HangUpEndsTheSession) {
  pty_.CloseMaster();
  KeyQueue keys;
  EXPECT_THROW(host_->WaitForKeys(kWaitForever, keys), SessionEnded);
}

TEST_F(TerminalHostTest, GraphicsComeAndGoWithTheTextIntact) {
  const TextScreen screen = MainScreen();
  host_->ShowText(screen);
  pty_.Output();
  ASSERT_TRUE(host_->EnterGraphics());
  const Framebuffer frame = HalfRedFrame();
  host_->ShowGraphics(frame);
  EXPECT_GT(pty_.Output().size(), 1000u);
  host_->ShowGraphics(frame);  // unchanged: nothing sent
  EXPECT_EQ(pty_.Output(), "");
  host_->LeaveGraphics();
  host_->ShowText(screen);
  const std::string text = pty_.Output();
  EXPECT_GT(text.size(), 4000u);
  EXPECT_NE(text.find("вес битов"), std::string::npos);
}

TEST_F(TerminalHostTest, AutoInAPlainTerminalDrawsTheDiagramAsText) {
  host_.reset();
  host_ = OpenHost(PictureChoice::Auto);
  ASSERT_NE(host_, nullptr) << whyNot_;
  EXPECT_EQ(host_->pictureKind(), PictureKind::Text);
  pty_.Output();
  Program p;
  DrawAluDiagram(p);
  ShowAluValues(p);
  ShowAluPaths(p);
  ASSERT_TRUE(host_->EnterGraphics());
  host_->ShowGraphics(p.graphics.frame());
  const std::string out = pty_.Output();
  // ncurses may move over blanks: words, not phrases
  for (const char* text : {"сдвигатель", "выходных", "устройство", "[0000]", "пошаговая", "Y3..Y0"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  EXPECT_EQ(out.find("\x1bP"), std::string::npos);  // no image
  host_->LeaveGraphics();
}

// With 60 rows the text takes the pictures' own layout: the frame's top on
// row 2 and the key line on row 60 (1-based), centred in a wider terminal.
TEST(TerminalHostText, SixtyRowsGiveThePicturesOwnLayout) {
  PseudoTerminal pty(100, 60);
  ASSERT_TRUE(pty.ok());
  TerminalHost::Options options;
  options.inputFd = options.outputFd = pty.slave();
  options.terminalType = "xterm-256color";
  options.handleSignals = false;
  options.picture = PictureChoice::Text;
  std::string whyNot;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(options, whyNot);
  ASSERT_NE(host, nullptr) << whyNot;
  pty.Output();
  Program p;
  DrawSequencerDiagram(p);
  ShowSequencerValues(p);
  ShowSequencerPaths(p);
  ASSERT_TRUE(host->EnterGraphics());
  // 60 rows are more than the pseudo-terminal holds: read while it writes.
  std::string out;
  std::thread reader([&] { out = pty.Output(); });
  host->ShowGraphics(p.graphics.frame());
  reader.join();
  EXPECT_NE(out.find("инкрементор"), std::string::npos);
  const size_t lastRow = out.find("\x1b[60;");
  ASSERT_NE(lastRow, std::string::npos) << "the key line's row";
  EXPECT_NE(out.find("Space", lastRow), std::string::npos);
  EXPECT_NE(out.find("\x1b[2;11H"), std::string::npos) << "the frame's top row";
  host->LeaveGraphics();
  host->EndSession(TextScreen{});
}

TEST_F(TerminalHostTest, EndSessionRestoresTheModesAndLeavesTheNotice) {
  const TextScreen screen = MainScreen();
  host_->ShowText(screen);
  pty_.Output();
  Program p;
  p.editor.ScreenBackground = 2;
  ShowReleaseNotice(p);
  host_->EndSession(p.console.screen());
  const std::string out = pty_.Output();
  const std::string notice = "\x1b[0;38;5;231;48;5;34m" + Cp866ToUtf8(ReleaseNotice()) +
                             "\x1b[0m\r\n";
  ASSERT_GE(out.size(), notice.size());
  EXPECT_EQ(out.substr(out.size() - notice.size()), notice);
  EXPECT_EQ(ReleaseNotice().substr(0, 15), "   Release 1.41");

  termios after{};
  ASSERT_EQ(tcgetattr(pty_.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, modesBefore_.c_lflag);
  EXPECT_EQ(after.c_iflag, modesBefore_.c_iflag);
  EXPECT_EQ(after.c_oflag, modesBefore_.c_oflag);
  EXPECT_EQ(std::memcmp(after.c_cc, modesBefore_.c_cc, sizeof after.c_cc), 0);
}

TEST(TerminalHostOpen, RefusesWhatIsNoTerminal) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  TerminalHost::Options options;
  options.inputFd = pipeFds[0];
  options.outputFd = pipeFds[1];
  options.handleSignals = false;
  std::string whyNot;
  EXPECT_EQ(TerminalHost::Open(options, whyNot), nullptr);
  EXPECT_THAT(whyNot, ::testing::HasSubstr("not a terminal"));
  close(pipeFds[0]);
  close(pipeFds[1]);

  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  options.inputFd = options.outputFd = pty.slave();
  options.terminalType = "no-such-terminal-k1804";
  EXPECT_EQ(TerminalHost::Open(options, whyNot), nullptr);
  EXPECT_THAT(whyNot, ::testing::HasSubstr("no-such-terminal-k1804"));
  options.terminalType = "dumb";
  EXPECT_EQ(TerminalHost::Open(options, whyNot), nullptr);
  EXPECT_THAT(whyNot, ::testing::HasSubstr("dumb"));
}

// --- the whole program under tmux --------------------------------------------

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TmuxSession {
 public:
  TmuxSession() {
    char pattern[] = "/tmp/k1804-tmux-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "";
    socket_ = "k1804test-" + std::to_string(getpid()) + "-" + std::to_string(++counter_);
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                         "set -g default-terminal tmux-256color\n"
                                         "set -g escape-time 0\n";
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Starts k1804 in an 80x25 pane; the pane's shell notes the tty modes
  // before and after and the exit code, then stays so the pane can be read.
  // environment: "env NAME=value …" to start it with, or empty.
  // ui: how the program is told where to run ("" lets it choose).
  bool Start(const std::string& environment = "", const std::string& arguments = "",
             const std::string& ui = "--ui terminal") {
    const std::string d = dir_.string();
    const std::string script =
        "cd " + Quote(d) +
        " && ulimit -c 0; stty -g > before && stty -a > before-a && sh -c 'echo $$ > pid; exec " +
        environment + " " + std::string(K1804_BINARY) + " " + ui + " " + arguments +
        "'; echo $? > rc.tmp; stty -g > after; stty -a > after-a; mv rc.tmp rc; sleep 600";
    return Tmux("-f " + Quote(d + "/tmux.conf") + " new-session -d -x 80 -y 25 -s k " +
                Quote(script)) == 0;
  }
  int Tmux(const std::string& arguments) const {
    const std::string command = "tmux -u -L " + socket_ + " " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str());
  }
  void SendKeys(const std::string& keys) const { Tmux("send-keys -t k " + keys); }
  // A pane variable of tmux, such as alternate_on or cursor_flag.
  std::string PaneFlag(const std::string& name) const {
    return Output("display-message -p -t k '#{" + name + "}'");
  }
  // The pane's text; with attributes, its colors as escape sequences too.
  std::string Capture(bool attributes = false) const {
    return Output(std::string("capture-pane -p ") + (attributes ? "-e " : "") + "-t k");
  }
  // Enter at the start-up menu, and the editor's screen is there.
  bool EnterEditor() const {
    if (!WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) return false;
    SendKeys("Enter");
    return WaitForText("вес битов");
  }
  bool WaitFor(const std::function<bool()>& done) const {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return done();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Capture().find(text) != std::string::npos; });
  }
  // Until the pane variable holds value. After an exit too: the pane's shell
  // writes rc when the program has ended, which can be before tmux has read
  // the program's last bytes.
  bool WaitForFlag(const std::string& name, const std::string& value) const {
    return WaitFor([&] { return PaneFlag(name) == value + "\n"; });
  }
  bool WaitForExit() const {
    return WaitFor([&] { return std::filesystem::exists(dir_ / "rc"); });
  }
  std::string File(const std::string& name) const { return ReadFile(dir_ / name); }
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }
  void Resize(int columns, int rows) const {
    Tmux("resize-window -t k -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

 private:
  // What a tmux command of this server prints.
  std::string Output(const std::string& arguments) const {
    return CommandOutput("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string socket_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keys that move only the cursor along the row change no cell: the terminal's
// cursor must follow all the same (a diff of cells alone would leave it).
TEST(TerminalHostTmux, TheCursorFollowsAMoveThatChangesNoCell) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
  const auto cursorAt = [&](int column, int row) {  // 1-based, as the program counts
    return tmux.WaitForFlag("cursor_x},#{cursor_y",
                            std::to_string(column - 1) + "," + std::to_string(row - 1));
  };
  // Cell 31 of address 0 at first: column GridLeft + CellOffset(31), row GridTop.
  ASSERT_TRUE(cursorAt(53, 8)) << tmux.PaneFlag("cursor_x},#{cursor_y");
  const std::string screen = tmux.Capture();
  struct Move {
    const char* key;
    int column;  // where the cursor goes on row 8
  };
  // Home goes back to the first position, cell 31; End to the last, cell 0.
  for (const Move& move :
       {Move{"Left", 52}, Move{"Home", 53}, Move{"End", 15}, Move{"Right", 16}}) {
    tmux.SendKeys(move.key);
    EXPECT_TRUE(cursorAt(move.column, 8))
        << move.key << ": cursor at " << tmux.PaneFlag("cursor_x},#{cursor_y");
    EXPECT_EQ(tmux.Capture(), screen) << move.key << " changed a cell";
  }
  tmux.SendKeys("F10");
  EXPECT_TRUE(tmux.WaitForExit()) << tmux.Capture();
}

TEST(TerminalHostTmux, KeysReachTheProgramAndF10GivesTheTerminalBack) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  TmuxSession tmux;
  // A locale that is not UTF-8 still gives the right characters.
  ASSERT_TRUE(tmux.Start("env LC_ALL=C LANG=C"));
  ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
  tmux.SendKeys("1");
  ASSERT_TRUE(tmux.WaitFor([&] {
    const auto lines = Lines(tmux.Capture());
    return lines.size() > 7 && lines[7].find("0000 0001 │") != std::string::npos;
  })) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Режим редактирования"), std::string::npos);
  tmux.SendKeys("C-F1");
  ASSERT_TRUE(tmux.WaitForText("КОМАНДЫ РЕДАКТОРА")) << tmux.Capture();
  tmux.SendKeys("Escape");
  ASSERT_TRUE(
      tmux.WaitFor([&] { return tmux.Capture().find("КОМАНДЫ РЕДАКТОРА") == std::string::npos; }));
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("rc"), "0\n");
  EXPECT_EQ(tmux.File("before"), tmux.File("after"));
  // rc can come before tmux has read the program's last bytes.
  ASSERT_TRUE(tmux.WaitForText("   Release 1.41")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("вес битов"), std::string::npos)
      << "the program's screen is still there";
}

TEST(TerminalHostTmux, EscAndADigitInOneWriteBothArrive) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
  // One write of the two bytes: Esc in the editor, then the bit 1.
  tmux.SendKeys("-H 1b 31");
  ASSERT_TRUE(tmux.WaitFor([&] {
    const auto lines = Lines(tmux.Capture());
    return lines.size() > 7 && lines[7].find("0000 0001 │") != std::string::npos;
  })) << tmux.Capture();
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("rc"), "0\n");
}

// tmux shows no images: the diagrams come as text that capture-pane reads
// back, the used paths in the palette's red (VGA 4 is color 124 of 256).
TEST(TerminalHostTmux, DiagramsAsTextAfterARunOfAnExample) {
  constexpr const char* kUsedPathRed = "38;5;124m";
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start("", std::string(K1804_SOURCE_DIR) + "/examples/count_loop.k04"));
  ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << tmux.Capture();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitForText("count_loop.k04")) << tmux.Capture();
  tmux.SendKeys("F7");
  ASSERT_TRUE(tmux.WaitForText("селекция источников данных")) << tmux.Capture();
  tmux.SendKeys("Space");
  tmux.SendKeys("Space");
  // The picture reaches the pane in more than one write, so wait for its
  // text and its red paths both before reading it.
  const auto shows_with_red_paths = [&](const char* text) {
    return tmux.WaitFor([&] {
      return tmux.Capture().find(text) != std::string::npos &&
             tmux.Capture(true).find(kUsedPathRed) != std::string::npos;
    });
  };
  ASSERT_TRUE(shows_with_red_paths("Space - пошаговая работа  Esc - закрыть  Enter - далее"))
      << tmux.Capture();
  const std::string alu = tmux.Capture();
  EXPECT_NE(alu.find("арифметико-"), std::string::npos) << alu;
  for (const char* text : {"сдвигатель",   "регистровое",
                           "запоминающее", "регистр А",
                           "регистр В",    "селекция источников данных",
                           "логическое",   "выходных данных",
                           "регистр Q",    "PR3",
                           "PQ0",          "CY",
                           "OVR",          "F3",
                           "IS",           "IF",
                           "ID",           "C0",
                           "A3..A0",       "D3..D0",
                           "Y3..Y0",       "Структурная схема СМП К1804ВС1"})
    EXPECT_NE(alu.find(text), std::string::npos) << text << "\n" << alu;
  // all 21 value fields in brackets, four bits or one
  size_t bracketed = 0;
  for (size_t at = alu.find('['); at != std::string::npos; at = alu.find('[', at + 1)) ++bracketed;
  EXPECT_EQ(bracketed, 21u) << alu;
  tmux.SendKeys("Enter");
  ASSERT_TRUE(shows_with_red_paths("селектор источника адреса")) << tmux.Capture();
  const std::string sequencer = tmux.Capture();
  for (const char* text :
       {"инкрементор", "регистр С", "регистр R", "стек", "Внеш.адр.[", "Поле BR(R3..R0)", "PUP",
        "FE", "S1", "S0", "RE", "C4", "Y3..Y0", "Enter - назад"})
    EXPECT_NE(sequencer.find(text), std::string::npos) << text << "\n" << sequencer;
  tmux.SendKeys("Escape");
  ASSERT_TRUE(tmux.WaitForText("пошаговый")) << tmux.Capture();
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("rc"), "0\n");
}

// No window can be opened: k1804 without --ui comes up in the terminal.
TEST(TerminalHostTmux, WithoutUiAndWithoutADisplayTheTerminalIsUsed) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  for (const char* environment : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                  "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99"}) {
    TmuxSession tmux;
    ASSERT_TRUE(tmux.Start(environment, "", ""));
    ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << environment << "\n" << tmux.Capture();
    tmux.SendKeys("Enter");
    ASSERT_TRUE(tmux.WaitForText("вес битов")) << tmux.Capture();
    tmux.SendKeys("F10");
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
    EXPECT_EQ(tmux.File("rc"), "0\n") << environment;
  }
}

TEST(TerminalHostTmux, SignalsGiveTheTerminalBack) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  // Every signal whose default ends the program, each in a session of its own,
  // all at once.
  std::vector<int> signals = {
      SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGSEGV,  SIGBUS,       SIGFPE,  SIGILL,  SIGABRT,
      SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGTRAP,      SIGSYS,  SIGPIPE, SIGXFSZ,
      SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  std::vector<std::unique_ptr<TmuxSession>> sessions;
  for (size_t i = 0; i < signals.size(); ++i) {
    sessions.push_back(std::make_unique<TmuxSession>());
    TmuxSession& tmux = *sessions.back();
    ASSERT_TRUE(tmux.Start("env XDG_STATE_HOME=" + Quote(tmux.Path("state").string())));
  }
  for (size_t i = 0; i < signals.size(); ++i) {
    TmuxSession& tmux = *sessions[i];
    SCOPED_TRACE(strsignal(signals[i]));
    ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << tmux.Capture();
    // The program is in the alternate screen with the cursor hidden.
    ASSERT_EQ(tmux.PaneFlag("alternate_on"), "1\n");
    const int pid = std::atoi(tmux.File("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signals[i]), 0);
  }
  for (size_t i = 0; i < signals.size(); ++i) {
    TmuxSession& tmux = *sessions[i];
    SCOPED_TRACE(strsignal(signals[i]));
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
    // The signal still ends the program as it would have.
    EXPECT_EQ(tmux.File("rc"), std::to_string(128 + signals[i]) + "\n");
    EXPECT_EQ(tmux.File("before"), tmux.File("after"));
    EXPECT_EQ(tmux.File("before-a"), tmux.File("after-a"));
    EXPECT_TRUE(tmux.WaitForFlag("alternate_on", "0")) << tmux.PaneFlag("alternate_on");
    EXPECT_TRUE(tmux.WaitForFlag("cursor_flag", "1")) << tmux.PaneFlag("cursor_flag");
    EXPECT_EQ(tmux.Capture().find("МЕНЮ ПОЛЬЗОВАТЕЛЯ"), std::string::npos);
  }
}

TEST(TerminalHostTmux, AHangUpOrTerminationLeavesABackupOfTheLastState) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  // One row: J to address 0, a run that never ends by itself.
  std::string opened;
  for (int cell = 0; cell < 32; ++cell) opened += cell == 7 ? "1\r\n" : "0\r\n";
  struct Case {
    int signalNumber;
    bool running;  // the signal comes during an automatic run, else while a key is awaited
  };
  for (const Case c : {Case{SIGHUP, false}, Case{SIGTERM, false}, Case{SIGHUP, true}}) {
    SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + (c.running ? " during a run" : ""));
    TmuxSession tmux;
    tmux.Put("PROG.k04", opened);
    ASSERT_TRUE(tmux.Start("env XDG_STATE_HOME=" + Quote(tmux.Path("state").string())));
    ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
    // A store (backed up at once), then an open that only the signal backs up.
    tmux.SendKeys("1 Enter F3");
    ASSERT_TRUE(tmux.WaitForText("ОТКРЫТЬ")) << tmux.Capture();
    tmux.SendKeys("DC DC DC DC DC P R O G Enter");
    ASSERT_TRUE(tmux.WaitForText("PROG.k04")) << tmux.Capture();
    if (c.running) {
      // The mode is automatic from the start.
      ASSERT_TRUE(tmux.WaitForText("автоматический")) << tmux.Capture();
      tmux.SendKeys("F6");
      ASSERT_TRUE(tmux.WaitForText("Начало программы")) << tmux.Capture();
      tmux.SendKeys("F6");
      ASSERT_TRUE(tmux.WaitFor(
          [&] { return tmux.Capture().find("Начало программы") == std::string::npos; }));
    }
    const int pid = std::atoi(tmux.File("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, c.signalNumber), 0);
    ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
    EXPECT_EQ(tmux.File("rc"), std::to_string(128 + c.signalNumber) + "\n");
    EXPECT_EQ(tmux.File("before"), tmux.File("after"));
    const std::vector<BackupInfo> backups =
        BackupStore(tmux.Path("state") / "k1804" / "backups").List();
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].name, "PROG.k04");
    EXPECT_EQ(ReadFile(backups[0].file), opened);
    EXPECT_EQ(backups[1].name, "noname00.k04");
    EXPECT_EQ(backups[1].rows, 1);
  }
}

// A file-size limit during a save: the write fails with its message, the
// program and the microprogram live on.
TEST(TerminalHostTmux, AFileSizeLimitDuringASaveLeavesTheProgramRunning) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  ASSERT_EQ(std::system("command -v prlimit >/dev/null 2>&1"), 0)
      << "prlimit is not installed (util-linux, which scripts/setup installs)";
  TmuxSession tmux;
  // The backup a store makes fails too, and must not end the program either.
  ASSERT_TRUE(tmux.Start("env XDG_STATE_HOME=" + Quote(tmux.Path("state").string()) +
                         " prlimit --fsize=0:0"));
  ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
  tmux.SendKeys("1 Enter");  // a cell set and its row stored
  ASSERT_TRUE(tmux.WaitFor([&] {
    const auto lines = Lines(tmux.Capture());
    return lines.size() > 7 && lines[7].find("0000 0001 │") != std::string::npos;
  })) << tmux.Capture();
  tmux.SendKeys("F2");
  ASSERT_TRUE(tmux.WaitForText("СОХРАНИТЬ КАК")) << tmux.Capture();
  tmux.SendKeys("DC DC DC DC DC P R O G Enter");
  ASSERT_TRUE(tmux.WaitForText("Критическая ошибка")) << tmux.Capture();
  tmux.SendKeys("Space");
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Capture().find("Критическая ошибка") == std::string::npos;
  })) << tmux.Capture();
  EXPECT_TRUE(tmux.File("rc").empty()) << "the program ended";
  const auto lines = Lines(tmux.Capture());
  ASSERT_GT(lines.size(), 7u);
  EXPECT_NE(lines[7].find("0000 0001 │"), std::string::npos) << tmux.Capture();  // the memory kept
  for (const std::string& name : tmux.Names())
    EXPECT_EQ(name.find(".k1804-"), std::string::npos) << name;
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("rc"), "0\n");
  EXPECT_EQ(tmux.File("before-a"), tmux.File("after-a"));
}

TEST(TerminalHostTmux, ASmallPaneShowsANoticeUntilItGrows) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << tmux.Capture();
  tmux.Tmux("resize-window -t k -x 70 -y 20");
  ASSERT_TRUE(tmux.WaitForText("80x25 (now 70x20)")) << tmux.Capture();
  tmux.Tmux("resize-window -t k -x 80 -y 25");
  ASSERT_TRUE(tmux.EnterEditor()) << tmux.Capture();
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("before"), tmux.File("after"));
}

}  // namespace
}  // namespace k1804

namespace k1804 {
namespace {

// The part of each captured line right of the 80 columns.
std::vector<std::string> PanelLines(const std::string& capture) {
  std::vector<std::string> panel;
  for (const std::string& line : Lines(capture)) {
    // Columns, not bytes: the lines hold UTF-8.
    size_t at = 0;
    for (int column = 0; column < 80 && at < line.size(); ++column) do
        ++at;
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80);
    panel.push_back(at < line.size() ? line.substr(at) : "");
  }
  return panel;
}

// In a terminal of 120 columns the study panel stands right of the screen:
// the cursor row in the words of `k1804 dis`, the cycles as `k1804 run`
// counts them; narrower, it is gone, and it comes back.
TEST(TerminalHostTmux, StudyPanelBesideTheScreenAt120Columns) {
  ASSERT_TRUE(HaveTmux()) << "tmux is not installed (scripts/setup installs it)";
  const std::string example = std::string(K1804_SOURCE_DIR) + "/examples/count_loop.k04";
  TmuxSession tmux;
  tmux.Put("count_loop.k04", ReadFile(example));
  ASSERT_TRUE(tmux.Start());
  ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find("Учебная панель"), std::string::npos) << "no room at 80 columns";
  tmux.Resize(120, 40);
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitForText("Учебная панель")) << tmux.Capture();
  tmux.SendKeys("F3 DC DC DC DC DC count_loop Enter");
  ASSERT_TRUE(tmux.WaitForText("ФАЙЛ: count_loop")) << tmux.Capture();

  const std::vector<std::string> listing = Lines(
      CommandOutput("'" K1804_BINARY "' dis '" + example + "'"));
  ASSERT_GE(listing.size(), 6u);
  for (int row = 0; row < 5; ++row) {
    const std::string address = (row < 10 ? "0" : "") + std::to_string(row);
    ASSERT_TRUE(tmux.WaitFor([&] {
      return PanelLines(tmux.Capture())[1].find("Строка " + address) != std::string::npos;
    })) << tmux.Capture();
    const std::vector<std::string> panel = PanelLines(tmux.Capture());
    const std::string shown = panel[2] + " " + panel[3];
    std::istringstream words(listing[1 + row].substr(listing[1 + row].find("IS=")));
    for (std::string word; words >> word;) {
      if (word.back() == '"' && word.front() != 'I') continue;  // the second half of IS="D 0"
      EXPECT_NE(shown.find(word.substr(0, word.find(' '))), std::string::npos)
          << "row " << row << ": " << word << " not in: " << shown;
    }
    tmux.SendKeys("Down");
  }

  const std::vector<std::string> run = Lines(
      CommandOutput("'" K1804_BINARY "' run '" + example + "'"));
  ASSERT_FALSE(run.empty());
  const std::string cycles = std::to_string(
      nlohmann::json::parse(run.back()).at("cycles").get<int>());
  tmux.SendKeys("F6");
  ASSERT_TRUE(tmux.WaitForText("Начало программы")) << tmux.Capture();
  tmux.SendKeys("F6");
  ASSERT_TRUE(tmux.WaitForText("Программа выполнена.")) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitForText("Тактов: " + cycles)) << tmux.Capture();

  tmux.Resize(100, 40);
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Capture().find("Учебная панель") == std::string::npos;
  })) << tmux.Capture();
  EXPECT_TRUE(tmux.WaitForText("Программа выполнена.")) << "the screen stays\n" << tmux.Capture();
  tmux.Resize(120, 40);
  ASSERT_TRUE(tmux.WaitForText("Учебная панель")) << tmux.Capture();
  tmux.SendKeys("C-F7");
  ASSERT_TRUE(tmux.WaitFor([&] {
    return tmux.Capture().find("Учебная панель") == std::string::npos;
  })) << "Ctrl-F7 hides it";
  tmux.SendKeys("F10");
  ASSERT_TRUE(tmux.WaitForExit()) << tmux.Capture();
  EXPECT_EQ(tmux.File("rc"), "0\n");
}

// The study keys through the terminal host under tmux, the program told by
// TERM which terminal it talks to, the pane fed the bytes that terminal
// sends: Ctrl-F8 marks the cursor row with a breakpoint, Shift-F6 takes back
// the last cycle of a finished run (its "finished" text goes). On the Linux
// console, which sends Ctrl-F8 as F8, Shift-F8 stands in for it.
struct StudyKeysCase {
  const char* term;
  const char* ctrlF8;
  const char* shiftF6;
};

void PrintTo(const StudyKeysCase& c, std::ostream* os) { *os << "TERM=" << c.term; }

class TerminalHostStudyKeys : public ::testing::TestWithParam<StudyKeysCase> {};

TEST_P(TerminalHostStudyKeys, ArriveAsTheTerminalSendsThem) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  const StudyKeysCase& c = GetParam();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.Start(std::string("env TERM=") + c.term,
                         std::string(K1804_SOURCE_DIR) + "/examples/count_loop.k04"));
  ASSERT_TRUE(tmux.WaitForText("МЕНЮ ПОЛЬЗОВАТЕЛЯ")) << tmux.Capture();
  tmux.SendKeys("Enter");
  ASSERT_TRUE(tmux.WaitForText("count_loop.k04")) << tmux.Capture();
  // Row 0 of the grid is line 8; its mark is the cell left of the address.
  const auto rowZeroMarked = [&] {
    std::istringstream lines(tmux.Capture());
    std::string line;
    for (int i = 0; i < 8; ++i) std::getline(lines, line);
    return line.find("■") != std::string::npos;
  };
  EXPECT_FALSE(rowZeroMarked());
  tmux.SendKeys("-l " + Quote(c.ctrlF8));
  EXPECT_TRUE(tmux.WaitFor(rowZeroMarked)) << tmux.Capture();
  tmux.SendKeys("-l " + Quote(c.ctrlF8));  // and cleared again, so the run goes to its end
  EXPECT_TRUE(tmux.WaitFor([&] { return !rowZeroMarked(); })) << tmux.Capture();
  tmux.SendKeys("F6");
  ASSERT_TRUE(tmux.WaitForText("Начало программы")) << tmux.Capture();
  tmux.SendKeys("F6");
  ASSERT_TRUE(tmux.WaitForText("Программа выполнена.")) << tmux.Capture();
  tmux.SendKeys("-l " + Quote(c.shiftF6));
  EXPECT_TRUE(tmux.WaitFor([&] {
    return tmux.Capture().find("Программа выполнена.") == std::string::npos;
  })) << tmux.Capture();
  tmux.SendKeys("F10");
  EXPECT_TRUE(tmux.WaitForExit()) << tmux.Capture();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalHostStudyKeys,
    ::testing::Values(StudyKeysCase{"xterm-256color", "\x1b[19;5~", "\x1b[17;2~"},
                      StudyKeysCase{"linux", "\x1b[32~", "\x1b[29~"},
                      StudyKeysCase{"rxvt", "\x1b[19^", "\x1b[29~"},
                      StudyKeysCase{"screen", "\x1b[19;5~", "\x1b[17;2~"},
                      StudyKeysCase{"tmux-256color", "\x1b[19;5~", "\x1b[17;2~"}),
    [](const auto& test) {
      std::string name = test.param.term;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
}  // namespace k1804
