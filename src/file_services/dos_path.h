#pragma once
// DOS path text: paths and names as the program holds them, code page 866
// text in which "\" and "/" both separate directories. Splitting, case
// folding, "*" and "?" patterns, and the names' conversion to and from the
// UTF-8 names on disk.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace k1804 {

// The separator the program writes when it builds a path.
constexpr char kPathSeparator = '/';
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

struct PathParts {
  std::string dir;   // up to and including the last separator or ":"
  std::string name;  // between
  std::string ext;   // from the last "." after dir, dot included
};
PathParts SplitPath(std::string_view path);

// Case folding of code page 866 letters (Latin and Cyrillic), to capitals.
uint8_t FoldCase(uint8_t c);
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// "*" and "?" matched the DOS way, name and extension separately, ignoring case.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

// File names: UTF-8 on disk, code page 866 in the program. Letters the code
// page lacks come out as "?".
std::string Cp866NameFromDisk(std::string_view utf8);
std::string DiskNameFromCp866(std::string_view cp866);

// Date and time in the FAT layout (date high, time low), local time.
uint32_t PackDosTime(std::time_t time);

}  // namespace k1804
