#pragma once
// Keys of a terminal (as ncurses reports them) turned into the bytes a DOS
// keyboard delivers.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/key_queue.h"

namespace k1804 {

// The DOS scan code of a function key (F1-F10, alone or with Shift, Ctrl or
// Alt) from the bytes a terminal sends for it, by their form, whichever
// terminal sent them: xterm's "\e[17;2~" and "\e[1;5P" (and so tmux's, and
// screen's, which passes them on), the VT220 codes "\e[17~" with F13-F20
// ("\e[25~" ...) for Shift-F3 to Shift-F10 as the Linux console and rxvt send
// them, rxvt's "\e[18^" (Ctrl), "\e[18$" (Shift) and "\e[18@" (Ctrl-Shift),
// the Linux console's "\e[[A" to "\e[[E" and "\eOP" to "\eOS". 0 for none.
uint8_t DosScanOfFunctionSequence(std::string_view bytes);

// The function keys of the terminal ncurses has set up: the key codes it
// reports and the DOS key each stands for. Terminfo numbers the modified
// function keys differently from one terminal to the next (kf18 is Shift-F6
// for xterm, Shift-F8 for the Linux console and rxvt), so each of its kf
// strings is read by its own form; the sequences of the common terminals
// that the description lacks are taught to ncurses, so that a terminal
// behind tmux or screen, or a TERM that names another one, still works.
class TerminalKeyTable {
 public:
  // For the terminal set up now (after initscr or newterm); term is $TERM.
  static TerminalKeyTable ForCurrentTerminal(std::string_view term);

  // Whether the code is a function key of this terminal, and its DOS key
  // (0: one that a DOS keyboard does not have).
  bool Knows(int keyCode) const;
  uint8_t ScanOf(int keyCode) const;
  // The first meaning given to a code stays.
  void Add(int keyCode, uint8_t scanCode) { scans_.emplace(keyCode, scanCode); }

  // The key to press instead of one of the study aids' keys ("Ctrl-F7",
  // "Ctrl-F8", "Shift-F6") that this terminal cannot send; empty when it can.
  std::string Instead(std::string_view key) const;

 private:
  std::map<int, uint8_t> scans_;
  std::map<std::string, std::string, std::less<>> instead_;
};

// A key that ncurses decoded (KEY_F(n), KEY_UP, …); keyName is what
// keyname() says of it, which is all there is for the modified cursor keys
// (kLFT5 …). Pushes its DOS bytes and returns true, or returns false for a
// key that a DOS keyboard does not have. Without a table, KEY_F(n) is read in
// xterm's numbering.
bool PushCursesKey(int keyCode, std::string_view keyName, KeyQueue& keys);
bool PushCursesKey(int keyCode, std::string_view keyName, const TerminalKeyTable& table,
                   KeyQueue& keys);

// A character typed on the keyboard (already decoded from UTF-8).
bool PushTypedCharacter(char32_t character, KeyQueue& keys);

}  // namespace k1804
