#pragma once
// Code page 866: the character set of every text the program shows.
#include <cstdint>
#include <string>
#include <string_view>

namespace k1804 {

// Unicode code point of a code page 866 byte as the PC shows it on screen
// (bytes 1-31 and 127 as the PC glyphs, 0 and 255 as a space).
char32_t Cp866ToUnicode(uint8_t byte);

// The code page 866 byte for a code point, or 0 when the code page has none.
uint8_t UnicodeToCp866(char32_t codePoint);

// Converts UTF-8 text (as written in the sources) to code page 866 bytes.
// Characters the code page lacks become '?'.
std::string Cp866(std::string_view utf8);

// Converts code page 866 bytes to UTF-8, control bytes as PC glyphs.
std::string Cp866ToUtf8(std::string_view cp866);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns U+FFFD for a
// broken sequence (consuming one byte).
char32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace k1804
