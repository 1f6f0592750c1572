#pragma once
// Keys of a web page (the DOM's KeyboardEvent) turned into the bytes a DOS
// keyboard delivers, as the window host turns SDL's keys into them.
#include <cstdint>
#include <string_view>

#include "platform/key_queue.h"

namespace k1804 {

// KeyboardEvent's modifier flags as the page passes them.
namespace dom {
constexpr int Shift = 1, Ctrl = 2, Alt = 4, AltGraph = 8;
}  // namespace dom

// A key pressed: `key` and `code` as the DOM names them ("F6", "ArrowUp",
// "ж", "KeyA"). Function, cursor and editing keys, Enter, Esc, Backspace,
// Tab and Ctrl with a letter (1 … 26) give their DOS bytes; a key that types
// a character gives its code page 866 byte (Left Alt with it is an Alt
// combination, not a letter; characters the code page lacks are dropped).
// Returns false for a key that gives nothing, which the page then leaves to
// the browser.
bool PushDomKey(std::string_view key, std::string_view code, int modifiers, KeyQueue& keys);

}  // namespace k1804
