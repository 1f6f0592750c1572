// The terminal host (ncursesw).
#include "hosts/terminal/terminal_host.h"

#include <malloc.h>

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "hosts/terminal/diagram_text.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_restore.h"
#include "platform/cp866.h"
#include "hosts/common/end_signal.h"
#include "hosts/common/notice_line.h"

// POSIX leaves this declaration to the program.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace k1804 {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kEscapeDelayMs = 10;     // terminals send a key's sequence in one write
// WaitForInput counts the times poll reports input, and ReadKeys sets the count back to 0 whenever
// it really gets something. The 101st such wake-up in a row without a key ends the session instead
// of spinning.
constexpr int kMaxEmptyWakeUps = 100;  // readable but nothing to read: the terminal is gone

// tigetstr answers null for a capability the terminal lacks and -1 for a name that is not a string
// capability. Both become an empty string here, so callers only test empty(). It needs the
// terminfo entry that newterm loads.
std::string Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view prefix : prefixes)
    if (text.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// Switches LC_CTYPE to a UTF-8 locale: the user's if it is one, else C.UTF-8.
bool UseUtf8Locale() {
  // nl_langinfo reports on the locale in force, so each candidate has to be switched on before it
  // can be tested. After a failure the last one tried stays set; the destructor puts savedLocale_
  // back.
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::string_view(nl_langinfo(CODESET)) == "UTF-8")
    return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) != nullptr &&
        std::string_view(nl_langinfo(CODESET)) == "UTF-8")
      return true;
  return false;
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) env.emplace_back(*entry);
  return env;
}

bool WantsTrueColor() {
  const char* value = std::getenv("COLORTERM");
  if (!value) return false;
  const std::string_view v(value);
  return v == "truecolor" || v == "24bit";
}

}  // namespace

std::unique_ptr<Host> MakeTerminalHost(std::string& whyNot, PictureChoice picture) {
  TerminalHost::Options options;
  options.picture = picture;
  return TerminalHost::Open(options, whyNot);
}

std::unique_ptr<TerminalHost> TerminalHost::Open(const Options& options, std::string& whyNot) {
  if (!isatty(options.inputFd) || !isatty(options.outputFd)) {
    whyNot = "the standard input and output are not a terminal";
    return nullptr;
  }
  // A host whose Start fails is destroyed here, so the destructor must cope with any half-finished
  // state: no screen, one stream open, or curses already ended.
  std::unique_ptr<TerminalHost> host(new TerminalHost(options));
  if (!host->Start(whyNot)) return nullptr;
  return host;
}

TerminalHost::TerminalHost(const Options& options) : options_(options) {}

// Each return of false fills whyNot first and leaves the clean-up to the destructor. The order of
// the steps matters: locale before curses, colors before the picture, and the picture before the
// restore sequence that includes its Erase().
bool TerminalHost::Start(std::string& whyNot) {
  const char* envTerm = std::getenv("TERM");
  const std::string term = !options_.terminalType.empty() ? options_.terminalType
                                                          : (envTerm ? envTerm : "");
  if (term.empty() || term == "dumb") {
    whyNot = term.empty() ? "TERM is not set" : "the terminal (TERM=dumb) cannot place text";
    return false;
  }
  // Taken before UseUtf8Locale changes the locale, and copied because a later setlocale call may
  // overwrite the string it returned.
  if (const char* current = std::setlocale(LC_CTYPE, nullptr)) savedLocale_ = current;
  if (!UseUtf8Locale()) {
    whyNot = "no UTF-8 locale is available (not even C.UTF-8)";
    return false;
  }
  SaveTerminalModes(options_.inputFd, options_.outputFd);

  // Curses gets streams on duplicated descriptors, so the fclose calls in the destructor leave the
  // descriptors in options_ open.
  const int outFd = dup(options_.outputFd);
  const int inFd = dup(options_.inputFd);
  outFile_ = outFd >= 0 ? fdopen(outFd, "w") : nullptr;
  inFile_ = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (!outFile_ || !inFile_) {
    whyNot = std::string("cannot open the terminal: ") + std::strerror(errno);
    return false;
  }
  set_escdelay(kEscapeDelayMs);
  curses_ = newterm(term.c_str(), outFile_, inFile_);
  if (!curses_) {
    whyNot = "the terminal type \"" + term + "\" is not known (no terminfo entry)";
    return false;
  }
  set_term(curses_);
  if (Capability("cup").empty()) {
    endwin();
    // Keeps the destructor from calling endwin a second time; it still frees the screen with
    // delscreen.
    ended_ = true;
    whyNot = "the terminal \"" + term + "\" cannot move its cursor";
    return false;
  }
  cbreak();
  noecho();
  nonl();
  // Ctrl-S and Ctrl-Q are keys here, not flow control that freezes the screen.
  termios modes{};
  if (tcgetattr(options_.inputFd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(options_.inputFd, TCSANOW, &modes);
    // Curses keeps its own record of the program's terminal modes. Without storing the changed
    // ones there, a later mode change by curses could bring the flow control back.
    def_prog_mode();
  }
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // wget_wch must return ERR at once when nothing is waiting: ReadKeys takes that as the end of
  // the input, and ReadEscape as a lone Esc. The actual waiting is done by poll in WaitForInput.
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  // The cursor shape is changed only if terminfo knows how or the name begins with a listed one,
  // as xterm-256color does with xterm. Otherwise both strings keep their initial values and Draw
  // skips an empty cursorShapeOn_.
  if (!Capability("Ss").empty() ||
      StartsWithAny(term, {"xterm", "tmux", "kitty", "alacritty", "foot", "wezterm", "rxvt"})) {
    cursorShapeOn_ = "\x1b[3 q";  // blinking underline
    cursorShapeOff_ = Capability("Se").empty() ? "\x1b[0 q" : Capability("Se");
  }
  SetUpColors();
  SetUpGlyphs();
  DefineExtraKeys();
  keyTable_ = TerminalKeyTable::ForCurrentTerminal(term);
  trueColor_ = WantsTrueColor();
  picture_ = std::make_unique<TerminalPicture>(
      ResolvePictureChoice(options_.picture, Environment()), depth_, trueColor_);
  ArmRestoration();
  // The handlers come after ArmRestoration, so the restore sequence is already in place when the
  // first signal can arrive.
  if (options_.handleSignals) InstallSignalHandlers();

  erase();
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  if (tooSmall_) ShowSizeNotice();
  return true;
}

// Undoes only what Start reached. endwin comes before delscreen, and the streams are closed last
// of the three because the screen writes through outFile_.
TerminalHost::~TerminalHost() {
  if (curses_) {
    if (!ended_) {
      DisarmRestoration();
      WriteRaw(cursorShapeOff_);
      endwin();
    }
    delscreen(curses_);
  }
  if (outFile_) std::fclose(outFile_);
  if (inFile_) std::fclose(inFile_);
  if (options_.handleSignals) RemoveSignalHandlers();
  if (!savedLocale_.empty()) std::setlocale(LC_CTYPE, savedLocale_.c_str());
}

void TerminalHost::SetUpColors() {
  if (has_colors()) {
    start_color();
    depth_ = ChooseColorDepth(COLORS, COLOR_PAIRS);
  }
  // Pair 0 cannot be set with init_pair, and the loop below skips it. This call is what makes it
  // black on black instead of the usual white on black.
  if (depth_ == ColorDepth::Ansi8) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int attribute = 0; attribute < 128; ++attribute) {
    const int pair = PairForAttribute(static_cast<uint8_t>(attribute), depth_);
    const TerminalStyle style = StyleForAttribute(static_cast<uint8_t>(attribute), depth_);
    if (pair > 0)
      init_pair(static_cast<short>(pair), static_cast<short>(style.foreground),
                static_cast<short>(style.background));
  }
  cellAttributes_.resize(256);
  cellPairs_.resize(256);
  // Blink is carried by the A_BLINK flag and not by the pair, so bit 7 is masked off for the pair:
  // attribute 0x9F uses the pair of 0x1F. WriteCells then needs just two table lookups per cell.
  for (int attribute = 0; attribute < 256; ++attribute) {
    const TerminalStyle style = StyleForAttribute(static_cast<uint8_t>(attribute), depth_);
    unsigned attrs = A_NORMAL;
    if (style.bold) attrs |= A_BOLD;
    if (style.blink) attrs |= A_BLINK;
    if (style.reverse) attrs |= A_REVERSE;
    cellAttributes_[attribute] = attrs;
    cellPairs_[attribute] = static_cast<short>(
        PairForAttribute(static_cast<uint8_t>(attribute & 0x7F), depth_));
  }
  // What lies beyond the 80x25 cells is black, as around a PC's screen.
  cchar_t blank;
  const wchar_t space[2] = {L' ', 0};
  // Must follow the loop above, which fills cellPairs_. From here on erase and wclrtoeol fill with
  // this blank, grey on black.
  setcchar(&blank, space, A_NORMAL, cellPairs_[0x07], nullptr);
  wbkgrndset(stdscr, &blank);
}

void TerminalHost::SetUpGlyphs() {
  glyphs_.resize(256);
  for (int byte = 0; byte < 256; ++byte) {
    const wchar_t glyph = static_cast<wchar_t>(Cp866ToUnicode(static_cast<uint8_t>(byte)));
    // A glyph the terminal would draw wider than one cell would shift the row.
    glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
  }
}

void TerminalHost::DefineExtraKeys() {
  // Keys as the common terminals send them, for when $TERM names another
  // terminal than the one really there (xterm inside tmux, screen in xterm…).
  struct Sequence {
    const char* bytes;
    int key;
  };
  // In the ncurses numbering F1 to F12 are followed by twelve with Shift and twelve with Ctrl, so
  // KEY_F(25) is Ctrl-F1.
  static const Sequence kSequences[] = {
      {"\x1b[1;5P", KEY_F(25)}, {"\x1b[11^", KEY_F(25)}, {"\x1bO5P", KEY_F(25)},
      {"\x1b[[5P", KEY_F(25)},  {"\x1b[H", KEY_HOME},    {"\x1b[1~", KEY_HOME},
      {"\x1b[7~", KEY_HOME},    {"\x1bOH", KEY_HOME},    {"\x1b[F", KEY_END},
      {"\x1b[4~", KEY_END},     {"\x1b[8~", KEY_END},    {"\x1bOF", KEY_END},
      {"\x1bOP", KEY_F(1)},     {"\x1bOQ", KEY_F(2)},    {"\x1bOR", KEY_F(3)},
      {"\x1bOS", KEY_F(4)},     {"\x1b[11~", KEY_F(1)},  {"\x1b[12~", KEY_F(2)},
      {"\x1b[13~", KEY_F(3)},   {"\x1b[14~", KEY_F(4)},  {"\x1b[[A", KEY_F(1)},
      {"\x1b[[B", KEY_F(2)},    {"\x1b[[C", KEY_F(3)},   {"\x1b[[D", KEY_F(4)},
      {"\x1b[[E", KEY_F(5)},    {"\x1b[A", KEY_UP},      {"\x1b[B", KEY_DOWN},
      {"\x1b[C", KEY_RIGHT},    {"\x1b[D", KEY_LEFT},    {"\x1bOA", KEY_UP},
      {"\x1bOB", KEY_DOWN},     {"\x1bOC", KEY_RIGHT},   {"\x1bOD", KEY_LEFT}};
  // key_defined gives 0 only for a sequence that is neither bound nor in conflict with a longer
  // bound one. What the terminal's own terminfo entry defines therefore wins over this table.
  for (const Sequence& s : kSequences)
    if (key_defined(s.bytes) == 0) define_key(s.bytes, s.key);
}

void TerminalHost::ArmRestoration() {
  // Composed in advance as one string: normal text attributes, visible cursor, its default shape,
  // keypad mode off, and the normal screen back before the line break. A capability the terminal
  // lacks adds nothing, since Capability returns an empty string.
  std::string sequence = "\x18";  // CAN: ends any escape sequence cut short
  sequence += Capability("sgr0");
  sequence += Capability("cnorm");
  sequence += cursorShapeOff_;
  sequence += Capability("rmkx");
  sequence += Capability("rmcup");
  sequence += "\r\n";
  if (picture_) sequence = picture_->Erase() + sequence;
  ArmTerminalRestore(sequence);
}

void TerminalHost::DisarmRestoration() { DisarmTerminalRestore(); }

void TerminalHost::WriteRaw(const std::string& bytes) {
  // Bytes still held in the stream must reach the terminal ahead of these.
  if (outFile_) std::fflush(outFile_);
  WriteBytes(bytes);
}

// Straight to the terminal, past ncurses' buffer (flushed by the caller).
void TerminalHost::WriteBytes(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(options_.outputFd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is tried again and a partial one continues from where it stopped. On
    // any other error the rest is dropped silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// --- text -----------------------------------------------------------------

void TerminalHost::ShowText(const TextScreen& screen) {
  // Only the address is kept, so the caller's screen must outlive its use here. OnResize and
  // RefreshDuringPolls read it again later and show whatever it holds by then, without another
  // call of ShowText.
  screen_ = &screen;
  if (graphics_ || tooSmall_) return;
  Draw(screen);
}

bool TerminalHost::Differs(const TextScreen& screen) const {
  return !shownValid_ || screen.cells != shown_.cells ||
         screen.cursorColumn != shown_.cursorColumn || screen.cursorRow != shown_.cursorRow ||
         screen.cursorVisible != shown_.cursorVisible;
}

bool TerminalHost::SideVisible() const {
  return side_ && COLS >= kScreenColumns + kSidePanelColumns && !side_->toggled();
}

// Brings the side panel in stdscr up to date and returns whether anything changed; the caller then
// has to refresh. Rows equal to those shown last are skipped, unless sideShownValid_ is false,
// which makes each row count as changed.
bool TerminalHost::DrawSide() {
  if (!SideVisible()) {
    if (!sideShownValid_) return false;
    sideShownValid_ = false;  // hidden: give the room back
    for (int row = 0; row < kScreenRows; ++row) {
      wmove(stdscr, row, kScreenColumns);
      wclrtoeol(stdscr);
    }
    return true;
  }
  const SideCells& cells = side_->Current();
  if (sideShownValid_ && cells == sideShown_) return false;
  for (int row = 0; row < kScreenRows; ++row)
    if (!sideShownValid_ || cells[row] != sideShown_[row])
      WriteCells(row, kScreenColumns, cells[row]);
  sideShown_ = cells;
  sideShownValid_ = true;
  return true;
}

void TerminalHost::WriteCells(int row, int column, std::span<const Cell> cells) {
  // The run ends with an empty cell, as ncurses measures it.
  constexpr size_t kLongestRun = std::max({kScreenColumns, kSidePanelColumns, kDiagramTextColumns});
  std::array<cchar_t, kLongestRun + 1> run{};
  // A run longer than the buffer is cut, which leaves room for the empty cell at its end.
  const size_t length = std::min(cells.size(), kLongestRun);
  for (size_t i = 0; i < length; ++i) {
    const Cell& cell = cells[i];
    const wchar_t text[2] = {glyphs_[cell.character], 0};
    setcchar(&run[i], text, cellAttributes_[cell.attribute], cellPairs_[cell.attribute], nullptr);
  }
  run[length] = cchar_t{};
  // This call neither wraps at the right edge nor advances the cursor, so Draw calls PlaceCursor
  // after the last write.
  mvwadd_wchnstr(stdscr, row, column, run.data(), static_cast<int>(length));
}

void TerminalHost::Draw(const TextScreen& screen) {
  // The text is unchanged, but the panel may have new contents of its own, so it is checked
  // separately and the terminal is refreshed only if needed.
  if (!Differs(screen)) {
    if (DrawSide()) {
      PlaceCursor(screen);
      wrefresh(stdscr);
    }
    return;
  }
  if (!shownValid_) {
    if (!cursorShapeOn_.empty()) WriteRaw(cursorShapeOn_);
    // Makes the next wrefresh repaint the whole terminal instead of sending differences. The erase
    // below also wipes the panel's columns, hence the reset of sideShownValid_.
    clearok(curscr, TRUE);
    erase();
    sideShownValid_ = false;
  }
  // Each run of changed cells of a row in one call.
  for (int row = 0; row < kScreenRows; ++row) {
    // If columns 3, 4, 5 and 9 of a row changed, the loop writes two runs: three cells from 3 and
    // one cell from 9. With shownValid_ false every column counts as changed and the row goes out
    // as one run of 80.
    const auto unchanged = [&](int column) {
      return shownValid_ && screen.at(column, row) == shown_.at(column, row);
    };
    int column = 0;
    while (column < kScreenColumns) {
      if (unchanged(column)) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < kScreenColumns && !unchanged(column)) ++column;
      WriteCells(row, start,
                 std::span<const Cell>(screen.cells[static_cast<size_t>(row)])
                     .subspan(static_cast<size_t>(start), static_cast<size_t>(column - start)));
    }
  }
  // A full copy, because the caller goes on changing its screen in place and the next comparison
  // needs the state that was drawn.
  shown_ = screen;
  shownValid_ = true;
  DrawSide();
  PlaceCursor(screen);
  wrefresh(stdscr);
  lastDraw_ = Clock::now();
}

void TerminalHost::PlaceCursor(const TextScreen& screen) {
  const bool inside = screen.cursorColumn >= 0 && screen.cursorColumn < kScreenColumns &&
                      screen.cursorRow >= 0 && screen.cursorRow < kScreenRows;
  const int wanted = screen.cursorVisible && inside ? 1 : 0;
  // curs_set is called only on a change. A cursorState_ of -1, as LeaveGraphics leaves it, equals
  // neither wanted value and so forces the call.
  if (wanted != cursorState_) {
    curs_set(wanted);
    cursorState_ = wanted;
  }
  if (inside) wmove(stdscr, screen.cursorRow, screen.cursorColumn);
}

void TerminalHost::ShowSizeNotice() {
  erase();
  const std::string size = std::to_string(COLS) + "x" + std::to_string(LINES);
  const std::array<std::string, 2> lines = {
      "Нужен терминал не меньше 80x25 (сейчас " + size + ")",
      "The terminal must be at least 80x25 (now " + size + ")"};
  const int top = std::max(0, LINES / 2 - 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Counts characters, not bytes: a Cyrillic letter takes two bytes in UTF-8, and centring by
    // bytes would push the line too far left.
    const int width = static_cast<int>(mbstowcs(nullptr, lines[i].c_str(), 0));
    mvwaddstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - width) / 2), lines[i].c_str());
  }
  curs_set(0);
  cursorState_ = 0;
  wrefresh(stdscr);
  // The notice has overwritten the window, so neither the text nor the picture may be taken as
  // still shown.
  shownValid_ = false;
  pictureValid_ = false;
}

void TerminalHost::OnResize() {
  // Curses has already updated LINES and COLS when it delivers KEY_RESIZE. Everything remembered
  // as shown is dropped, then the current mode is redrawn from the kept frame_ or screen_ pointer.
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  shownValid_ = false;
  sideShownValid_ = false;
  pictureValid_ = false;
  clearok(curscr, TRUE);
  erase();
  if (tooSmall_) {
    ShowSizeNotice();
  } else if (graphics_) {
    // Blanks the terminal through curses first; a picture whose bytes bypass curses would
    // otherwise be wiped by a later refresh.
    wrefresh(stdscr);
    if (frame_) DrawPicture(*frame_);
  } else if (screen_) {
    Draw(*screen_);
  } else {
    wrefresh(stdscr);
  }
}

void TerminalHost::RefreshDuringPolls(Clock::time_point now) {
  if (!screen_ || graphics_ || tooSmall_ || now - lastDraw_ < host_timing::kFrameInterval) return;
  // Set even if Draw then finds nothing new, so the comparison of the cells is limited to the
  // frame interval as well.
  lastDraw_ = now;
  Draw(*screen_);
}

// --- graphics ---------------------------------------------------------------

bool TerminalHost::EnterGraphics() {
  graphics_ = true;
  pictureValid_ = false;
  curs_set(0);
  cursorState_ = 0;
  erase();
  wrefresh(stdscr);
  return true;
}

void TerminalHost::ShowGraphics(const Framebuffer& frame) {
  // Remembered before the checks, so that OnResize can draw a frame that arrived while the
  // terminal was too small. The caller must keep the frame alive.
  frame_ = &frame;
  if (!graphics_ || tooSmall_) return;
  if (pictureValid_ && PixelsDigest(frame) == pictureShown_) return;
  DrawPicture(frame);
}

uint64_t TerminalHost::PixelsDigest(const Framebuffer& frame) {
  const std::string_view bytes(reinterpret_cast<const char*>(frame.pixels.data()),
                               frame.pixels.size());
  return std::hash<std::string_view>{}(bytes);
}

PictureArea TerminalHost::Area() const {
  PictureArea area;
  area.columns = COLS;
  area.rows = LINES;
  winsize size{};
  // A terminal that does not report its pixel size gives 0 here, and the cell size becomes 0. With
  // 800 pixels over 80 columns a cell is 10 wide.
  if (ioctl(options_.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    area.cellWidth = size.ws_xpixel / size.ws_col;
    area.cellHeight = size.ws_ypixel / size.ws_row;
  }
  return area;
}

void TerminalHost::DrawPicture(const Framebuffer& frame) {
  // The text diagram goes through curses like any other cells. The other kinds write straight to
  // the terminal, which is why the stream is flushed before them.
  if (picture_->kind() == PictureKind::Text) {
    DrawDiagramText(frame);
  } else {
    if (outFile_) std::fflush(outFile_);
    picture_->Render(frame, Area(), [this](std::string_view bytes) { WriteBytes(bytes); });
  }
  pictureShown_ = PixelsDigest(frame);
  pictureValid_ = true;
}

// The diagram as text: its own 80x60 layout when the terminal has the rows,
// else the condensed one; centred in a larger terminal.
void TerminalHost::DrawDiagramText(const Framebuffer& frame) {
  const DiagramText text = DrawDiagramAsText(frame.drawing, LINES);
  // In a terminal of 132x70 the full layout starts at column 26 and row 5. Nothing is erased here:
  // the position depends only on the terminal's size, and OnResize erases when that changes.
  const int left = std::max(0, (COLS - text.columns) / 2);
  const int top = std::max(0, (LINES - text.rows) / 2);
  std::array<Cell, kDiagramTextColumns> cells{};
  for (int row = 0; row < text.rows; ++row) {
    for (int column = 0; column < text.columns; ++column) {
      const TextCell& cell = text.at(column, row);
      cells[static_cast<size_t>(column)] = {cell.character,
                                            static_cast<uint8_t>(cell.color & 0x0F)};  // on black
    }
    WriteCells(top + row, left,
               std::span<const Cell>(cells).first(static_cast<size_t>(text.columns)));
  }
  wrefresh(stdscr);
}

void TerminalHost::LeaveGraphics() {
  if (!graphics_) return;
  WriteRaw(picture_->Erase());
  graphics_ = false;
  pictureValid_ = false;
  // The pictures' bands (pixels as RGBA, the encoded image) came and went:
  // give back what they left free.
  malloc_trim(0);
  // What ncurses believes is on the terminal no longer holds: start afresh.
  shownValid_ = false;
  cursorState_ = -1;
  clearok(curscr, TRUE);
  erase();
}

// --- keys -------------------------------------------------------------------

void TerminalHost::ReadEscape(KeyQueue& keys) {
  // ncurses has already waited ESCDELAY for a known sequence. What follows
  // at once is either a sequence it does not know (CSI or SS3), which is
  // dropped whole so that it cannot act as Esc, or keys typed or pasted
  // quickly after Esc. The program has no Alt keys, so those are Esc and
  // the keys that came after it.
  for (;;) {
    wint_t next = 0;
    const int kind = wget_wch(stdscr, &next);
    // Nothing followed, so it was the Esc key itself.
    if (kind == ERR) {
      PushUnlessTooSmall(key::Esc, keys);
      return;
    }
    if (kind == KEY_CODE_YES) {
      PushUnlessTooSmall(key::Esc, keys);
      TakeCursesKey(static_cast<int>(next), keys);
      return;
    }
    if (next == 27) {
      PushUnlessTooSmall(key::Esc, keys);
      continue;  // the second Esc starts over
    }
    if (next == '[') {  // CSI: parameters and intermediates up to a final byte
      wint_t c = 0;
      // For the unknown sequence Esc [ 1 ; 9 Z this skips the parameters and stops after Z. It
      // also stops when the input runs out or a curses key code arrives.
      while (wget_wch(stdscr, &c) == OK && !(c >= 0x40 && c <= 0x7E)) {
      }
      return;
    }
    if (next == 'O') {  // SS3 and its final byte, or Esc and a capital O
      wint_t c = 0;
      const int after = wget_wch(stdscr, &c);
      if (after == OK && c >= 0x40 && c <= 0x7E) return;
      PushUnlessTooSmall(key::Esc, keys);
      PushUnlessTooSmall(static_cast<char32_t>(next), keys);
      if (after == KEY_CODE_YES) TakeCursesKey(static_cast<int>(c), keys);
      if (after == OK) {
        // After Esc, O, Esc the first two have been queued, and the last one is treated as the
        // start of a new sequence.
        if (c == 27) continue;
        PushUnlessTooSmall(static_cast<char32_t>(c), keys);
      }
      return;
    }
    PushUnlessTooSmall(key::Esc, keys);
    PushUnlessTooSmall(static_cast<char32_t>(next), keys);
    return;
  }
}

void TerminalHost::PushUnlessTooSmall(char32_t character, KeyQueue& keys) {
  if (!tooSmall_) PushTypedCharacter(character, keys);
}

void TerminalHost::TakeCursesKey(int code, KeyQueue& keys) {
  // Handled before the tooSmall_ check, since a resize is the only way out of that state. Other
  // keys are dropped while the size notice is up.
  if (code == KEY_RESIZE) {
    OnResize();
    return;
  }
  if (tooSmall_) return;
  // Curses hands out the codes of extended keys at run time, so the name is passed along with the
  // code. keyname may return null, which becomes an empty name.
  const char* name = keyname(code);
  PushCursesKey(code, name ? name : "", keyTable_, keys);
}

void TerminalHost::ReadKeys(KeyQueue& keys) {
  for (;;) {
    wint_t code = 0;
    const int kind = wget_wch(stdscr, &code);
    if (kind == ERR) return;
    emptyWakeUps_ = 0;
    if (kind == KEY_CODE_YES) {
      TakeCursesKey(static_cast<int>(code), keys);
      continue;
    }
    if (code == 27) {
      ReadEscape(keys);
      continue;
    }
    if (!tooSmall_) PushTypedCharacter(static_cast<char32_t>(code), keys);
  }
}

// False means that the session should end. The signal is checked on both sides of poll, because
// one may arrive before the wait or interrupt it.
bool TerminalHost::WaitForInput(int timeoutMs) {
  if (PendingEndSignal()) return false;
  pollfd input{options_.inputFd, POLLIN, 0};
  const int ready = poll(&input, 1, timeoutMs);
  if (PendingEndSignal()) return false;
  // Any other signal, such as the one for a window resize, also interrupts poll; the caller then
  // simply reads the keys again.
  if (ready < 0) return errno == EINTR;
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
  // Plain timeouts do not count, as ready is 0 then.
  if (ready > 0 && ++emptyWakeUps_ > kMaxEmptyWakeUps) return false;
  return true;
}

// A timeout of zero or less is a quick look that never blocks. Otherwise it returns at the first
// key or at the deadline, and a signal or a lost terminal leaves it by throwing SessionEnded.
void TerminalHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  Clock::time_point now = Clock::now();
  if (timeout.count() <= 0) {
    // Polls come once per machine cycle: look at the terminal at most once
    // a millisecond, and redraw at most about 60 times a second.
    if (now - lastLook_ < host_timing::kLookInterval) return;
    lastLook_ = now;
    if (PendingEndSignal()) throw SessionEnded{0};
    ReadKeys(keys);
    RefreshDuringPolls(now);
    return;
  }
  const bool forever = timeout == kWaitForever;
  // kWaitForever is not added to the clock; the latest possible time stands for no deadline.
  const Clock::time_point deadline = forever ? Clock::time_point::max() : now + timeout;
  emptyWakeUps_ = 0;
  for (;;) {
    ReadKeys(keys);
    if (!keys.Empty()) break;
    now = Clock::now();
    if (now >= deadline) break;
    int waitMs = host_timing::kWakeUpCapMs;
    if (!forever) {
      // The cast rounds down, so 0.4 ms left would become a wait of 0 and the loop would spin
      // until the deadline. Adding 1 makes poll sleep slightly past it instead.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      waitMs = static_cast<int>(std::min<long long>(left, host_timing::kWakeUpCapMs));
    }
    // The terminal hung up or a signal asked to end: end as F10 does.
    if (!WaitForInput(waitMs)) throw SessionEnded{0};
  }
  lastLook_ = Clock::now();
}

void TerminalHost::Beep(int hz, int ms) {
  (void)hz;
  (void)ms;
  // Curses offers no pitch or duration, so both arguments are ignored.
  beep();
}

void TerminalHost::Bell() { beep(); }

// --- the end ------------------------------------------------------------------

void TerminalHost::EndSession(const TextScreen& finalScreen) {
  // Makes a second call harmless. The destructor looks at the same flag and then skips endwin.
  if (ended_ || !curses_) return;
  // The picture has to go while the program's screen is still up; endwin below switches back to
  // the normal one.
  if (graphics_) WriteRaw(picture_->Erase());
  DisarmRestoration();
  WriteRaw(cursorShapeOff_);
  endwin();
  ended_ = true;
  if (options_.handleSignals) RemoveSignalHandlers();

  // The last row (the release notice) as the last line the user sees.
  const ColorDepth depth = depth_;
  const std::string line = NoticeLine(finalScreen, [depth](uint8_t attribute) {
    return depth == ColorDepth::Mono ? std::string() : SgrForAttribute(attribute, depth);
  });
  // Written after endwin, so the line lands on the user's normal screen and stays there.
  if (!line.empty()) WriteRaw(line);
}

}  // namespace k1804
