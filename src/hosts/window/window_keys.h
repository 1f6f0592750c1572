#pragma once
// Keys of an SDL window turned into the bytes a DOS keyboard delivers.
#include <SDL.h>

#include <string_view>

#include "platform/key_queue.h"

namespace k1804 {

// A key pressed (SDL_KEYDOWN). Keys that type a character are left to
// SDL_TEXTINPUT, except with Ctrl held (Ctrl-A … Ctrl-Z give 1 … 26).
// Returns false for a key that a DOS keyboard does not have.
bool PushSdlKey(SDL_Keycode key, SDL_Scancode scancode, Uint16 modifiers, KeyQueue& keys);

// Text typed (SDL_TEXTINPUT, UTF-8): each character as its code page 866
// byte; characters the code page lacks are dropped. Returns how many bytes.
int PushTypedText(std::string_view utf8, KeyQueue& keys);

}  // namespace k1804
