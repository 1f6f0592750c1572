/*
 * Converts text between UTF-8 and single code page 866 bytes, with Unicode code points as the step
 * between. Two constant tables give the glyphs of bytes 0-31 and 128-255, and the reverse map is
 * built from that same forward conversion, so the two directions stay in step. Going in, text is
 * decoded a sequence at a time and looked up in the map; going out, each byte becomes a code point
 * that is encoded again.
 */
#include "platform/cp866.h"

#include <array>
#include <unordered_map>

namespace k1804 {
namespace {

constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 128> kHighHalf = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Built on the first call and kept for the life of the program, so later lookups only read it.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) {
      // 255 shows as a space too, and a space must come back as byte 32.
      if (b == 255) continue;
      t.emplace(Cp866ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
    }
    // Plain ASCII control characters map to themselves, not to their glyphs.
    for (int b = 1; b < 32; ++b) t[static_cast<char32_t>(b)] = static_cast<uint8_t>(b);
    t[0x7F] = 0x7F;
    // Other spellings of the arrowheads that fonts and terminals use.
    t.emplace(0x25B6, 16);
    t.emplace(0x25C0, 17);
    return t;
  }();
  return table;
}

}  // namespace

char32_t Cp866ToUnicode(uint8_t byte) {
  if (byte < 32) return kControlGlyphs[byte];
  if (byte == 127) return 0x2302;
  if (byte < 128) return byte;
  // Answered before the table is reached, so its last entry, U+00A0, is not returned and gets no
  // reverse mapping here.
  if (byte == 255) return 0x0020;
  return kHighHalf[byte - 128];
}

uint8_t UnicodeToCp866(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<uint8_t>(codePoint);
  const auto& table = ReverseTable();
  auto it = table.find(codePoint);
  // 0 can stand for "none" because code point 0 is not in the map either; a caller that must keep
  // NUL tests for it first, as Cp866 does.
  return it == table.end() ? 0 : it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+2591 becomes E2 96 91.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The caller must keep pos below text.size(), since the lead byte is read unchecked. Each path
// moves pos on by at least one, so a decoding loop ends.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The last continuation byte would lie at pos + extra, so a sequence cut off by the end of the
  // text is broken.
  if (pos + extra >= text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3 41
      // gives U+FFFD, then "A".
      ++pos;
      return 0xFFFD;
    }
    // Example: D0 90 starts as 0x10, then 0x400 | 0x10 gives U+0410, byte 128.
    cp = (cp << 6) | (c & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

std::string Cp866(std::string_view utf8) {
  std::string out;
  // Enough for any input, as each output byte uses up at least one input byte.
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp == 0) {
      out += '\0';
      continue;
    }
    const uint8_t b = UnicodeToCp866(cp);
    out += static_cast<char>(b == 0 ? '?' : b);
  }
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // A first guess only: Cyrillic letters take two bytes, but box-drawing characters take three and
  // may make the string grow.
  out.reserve(cp866.size() * 2);
  for (char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace k1804
