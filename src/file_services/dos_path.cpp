/*
 * Handles DOS-style path text: splits paths, compares names and matches wildcards without regard
 * to case, converts names between UTF-8 and CP866, and packs times into the DOS format. The
 * functions keep no state between calls. Comparison and matching go through FoldCase, which works
 * on CP866 bytes, so a UTF-8 name from disk has to pass through Cp866NameFromDisk first.
 */
#include "file_services/dos_path.h"

#include <algorithm>
#include <ctime>

#include "platform/cp866.h"

namespace k1804 {

PathParts SplitPath(std::string_view path) {
  size_t dirEnd = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (IsPathSeparator(path[i]) || path[i] == ':') dirEnd = i + 1;
  PathParts parts;
  parts.dir = std::string(path.substr(0, dirEnd));
  const std::string_view rest = path.substr(dirEnd);
  // The last dot decides, and it stays with the extension: a.b.txt gives the name a.b and the
  // extension .txt, so dir, name and ext joined give the path again.
  const size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(rest);
  } else {
    parts.name = std::string(rest.substr(0, dot));
    parts.ext = std::string(rest.substr(dot));
  }
  return parts;
}

uint8_t FoldCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);  // а..п
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);  // р..я
  if (c >= 0xF0 && c <= 0xF7) return static_cast<uint8_t>(c & ~1);    // Ё ё Є є Ї ї Ў ў
  return c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal with three iterators would read past the end of a
  // shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(static_cast<uint8_t>(x)) == FoldCase(static_cast<uint8_t>(y));
         });
}

namespace {

struct NameAndExt {
  std::string_view name, ext;
};

// The name part and the extension part (without its dot); "." and ".." are
// all name.
NameAndExt SplitNameExt(std::string_view s) {
  if (s == "." || s == "..") return {s, {}};
  const size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// "*" takes the rest of the part; "?" takes one character, or none once the
// name has ended, as the blank-padded fields of DOS matched.
bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t j = 0;
  for (char pc : pattern) {
    if (pc == '*') return true;
    if (pc == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() ||
        FoldCase(static_cast<uint8_t>(pc)) != FoldCase(static_cast<uint8_t>(name[j])))
      return false;
    ++j;
  }
  return j == name.size();
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  const NameAndExt p = SplitNameExt(pattern);
  const NameAndExt n = SplitNameExt(name);
  // The parts match separately: *.* also takes a name without an extension, while * alone refuses
  // a.txt, its own extension part being empty.
  return MatchPart(p.name, n.name) && MatchPart(p.ext, n.ext);
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string Cp866NameFromDisk(std::string_view utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp < 0x20 || cp == 0x7F || cp == '\\') {
      // A name is shown as text: no control characters; and no "\", which
      // the program takes for a separator.
      out += '?';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp == 0xA0) {
      out += static_cast<char>(0xFF);
    } else {
      const uint8_t b = UnicodeToCp866(cp);
      // A character with no CP866 byte becomes a question mark, so converting back does not give
      // the disk name.
      out += b == 0 ? '?' : static_cast<char>(b);
    }
  }
  return out;
}

std::string DiskNameFromCp866(std::string_view cp866) {
  std::string out;
  for (char c : cp866) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      AppendUtf8(out, b == 0xFF ? char32_t{0xA0} : Cp866ToUnicode(b));
    }
  }
  return out;
}

uint32_t PackDosTime(std::time_t time) {
  std::tm t{};
  localtime_r(&time, &t);
  const int year = t.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980, 0:00
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  // Years count from 1980, which makes 2024 a 44, and seconds go in steps of two, so 45 is stored
  // as 22. With the date in the upper half, packed values compare in the order of their local
  // times.
  const uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  const uint32_t clock = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
  return date << 16 | clock;
}

}  // namespace k1804
