#pragma once
// Keys of a terminal (as ncurses reports them) turned into the bytes a DOS
// keyboard delivers.
#include <string_view>

#include "platform/key_queue.h"

namespace k1804 {

// A key that ncurses decoded (KEY_F(n), KEY_UP, …); keyName is what
// keyname() says of it, which is all there is for the modified cursor keys
// (kLFT5 …). Pushes its DOS bytes and returns true, or returns false for a
// key that a DOS keyboard does not have.
bool PushCursesKey(int keyCode, std::string_view keyName, KeyQueue& keys);

// A character typed on the keyboard (already decoded from UTF-8).
bool PushTypedCharacter(char32_t character, KeyQueue& keys);

}  // namespace k1804
