// The function keys as real terminals send them: each terminal's own
// description (terminfo, through ncurses) and the sequences of the terminals
// students have, decoded into the DOS keys the program reads. Each case sets
// up ncurses for a TERM, feeds it the bytes that terminal sends for a key and
// takes the key code ncurses reports through the table the terminal host uses.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_keys.h"

namespace k1804 {
namespace {

constexpr uint8_t kF1 = 59, kF6 = 64, kShiftF6 = 89, kCtrlF7 = 100, kCtrlF8 = 101, kCtrlF1 = 94;

// ncurses set up for one TERM, its input a pipe the test writes into.
class CursesOn {
 public:
  explicit CursesOn(const char* term) {
    if (::pipe(pipe_) != 0) return;
    in_ = ::fdopen(pipe_[0], "r");
    out_ = std::fopen("/dev/null", "w");
    screen_ = newterm(term, out_, in_);
    if (!screen_) return;
    set_term(screen_);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    table_ = TerminalKeyTable::ForCurrentTerminal(term);
  }
  ~CursesOn() {
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    ::close(pipe_[1]);
  }
  bool ready() const { return screen_ != nullptr; }
  const TerminalKeyTable& table() const { return table_; }

  // The DOS bytes of the keys ncurses decodes from these bytes.
  std::vector<uint8_t> Keys(const std::string& bytes) {
    if (::write(pipe_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return {};
    KeyQueue keys;
    for (int guard = 0; guard < 16; ++guard) {
      const int code = wgetch(stdscr);
      if (code == ERR) break;
      if (code >= KEY_MIN) {
        const char* name = keyname(code);
        PushCursesKey(code, name ? name : "", table_, keys);
      } else {
        PushTypedCharacter(static_cast<char32_t>(code), keys);
      }
    }
    std::vector<uint8_t> out;
    while (!keys.Empty()) out.push_back(keys.Pop());
    return out;
  }

 private:
  int pipe_[2] = {-1, -1};
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  TerminalKeyTable table_;
};

struct TerminalCase {
  const char* term;
  const char* sends;  // the terminal the bytes come from
  std::string f1, f6, shiftF6, ctrlF7, ctrlF8, ctrlF1;
};

// Ctrl-F7 and Ctrl-F8 of the Linux console arrive as F7 and F8: there the
// student presses Shift-F7 and Shift-F8, which the panel names.
const TerminalCase kTerminals[] = {
    {"xterm-256color", "xterm", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~", "\x1b[19;5~",
     "\x1b[1;5P"},
    {"xterm", "xterm", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~", "\x1b[19;5~", "\x1b[1;5P"},
    {"linux", "the Linux console", "\x1b[[A", "\x1b[17~", "\x1b[29~", "\x1b[31~", "\x1b[32~", ""},
    {"rxvt", "rxvt", "\x1b[11~", "\x1b[17~", "\x1b[29~", "\x1b[18^", "\x1b[19^", "\x1b[11^"},
    {"rxvt-unicode", "urxvt", "\x1b[11~", "\x1b[17~", "\x1b[29~", "\x1b[18^", "\x1b[19^",
     "\x1b[11^"},
    {"screen", "xterm behind screen", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~",
     "\x1b[19;5~", "\x1b[1;5P"},
    {"screen", "rxvt behind screen", "\x1bOP", "\x1b[17~", "\x1b[29~", "\x1b[18^", "\x1b[19^",
     "\x1b[11^"},
    {"screen-256color", "xterm behind screen", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~",
     "\x1b[19;5~", "\x1b[1;5P"},
    {"tmux-256color", "tmux", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~", "\x1b[19;5~",
     "\x1b[1;5P"},
    {"screen", "tmux with TERM=screen", "\x1bOP", "\x1b[17~", "\x1b[17;2~", "\x1b[18;5~",
     "\x1b[19;5~", "\x1b[1;5P"},
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.term << " (" << c.sends << ")"; }

class TerminalKeysPerTerm : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalKeysPerTerm, TheStudyKeysAndTheFunctionKeysArrive) {
  const TerminalCase& c = GetParam();
  CursesOn curses(c.term);
  if (!curses.ready()) GTEST_SKIP() << "no terminfo entry for " << c.term;
  using Bytes = std::vector<uint8_t>;
  EXPECT_EQ(curses.Keys(c.f1), (Bytes{0, kF1})) << "F1";
  EXPECT_EQ(curses.Keys(c.f6), (Bytes{0, kF6})) << "F6";
  EXPECT_EQ(curses.Keys(c.shiftF6), (Bytes{0, kShiftF6})) << "Shift-F6";
  EXPECT_EQ(curses.Keys(c.ctrlF7), (Bytes{0, kCtrlF7})) << "Ctrl-F7";
  EXPECT_EQ(curses.Keys(c.ctrlF8), (Bytes{0, kCtrlF8})) << "Ctrl-F8";
  if (!c.ctrlF1.empty()) {
    EXPECT_EQ(curses.Keys(c.ctrlF1), (Bytes{0, kCtrlF1})) << "Ctrl-F1";
  }
  const bool console = std::string(c.term) == "linux";
  EXPECT_EQ(curses.table().Instead("Ctrl-F7"), console ? "Shift-F7" : "");
  EXPECT_EQ(curses.table().Instead("Ctrl-F8"), console ? "Shift-F8" : "");
  EXPECT_EQ(curses.table().Instead("Shift-F6"), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysPerTerm, ::testing::ValuesIn(kTerminals),
                         [](const auto& test) {
                           std::string name = std::to_string(test.index) + "_" + test.param.term;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The decoding by form alone, the table of every terminal's forms.
TEST(TerminalKeys, SequencesDecodeByTheirForm) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"\x1bOP", 59},
      {"\x1bOS", 62},
      {"\x1b[[A", 59},
      {"\x1b[[E", 63},
      {"\x1b[11~", 59},
      {"\x1b[21~", 68},
      {"\x1b[23~", 0},
      {"\x1b[24~", 0},
      {"\x1b[25~", 86},
      {"\x1b[29~", 89},
      {"\x1b[34~", 93},
      {"\x1b[1;2P", 84},
      {"\x1b[1;5S", 97},
      {"\x1b[1;3P", 104},
      {"\x1b[17;2~", 89},
      {"\x1b[18;5~", 100},
      {"\x1b[19;5~", 101},
      {"\x1b[19;6~", 101},
      {"\x1b[21;3~", 113},
      {"\x1bO2P", 84},
      {"\x1bO5R", 96},
      {"\x1b[17$", 89},
      {"\x1b[18^", 100},
      {"\x1b[18@", 100},
      {"\x1b[29^", 99},
      {"\x1b[23$", 0},
      {"\x1b[A", 0},
      {"\x1b[1;2A", 0},
      {"\x1b[16~", 0},
      {"\x1b[17;1~", 0},
      {"\x1b[17;99~", 0},
      {"\x1b[17", 0},
      {"\x1b[1234~", 0},
      {"x", 0},
      {"", 0},
      {"\x1b[17;2~x", 0},
  };
  for (const auto& [bytes, scanCode] : cases) {
    std::string shown;
    for (char ch : std::string(bytes))
      shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
    EXPECT_EQ(DosScanOfFunctionSequence(bytes), scanCode) << shown;
  }
}

}  // namespace
}  // namespace k1804
