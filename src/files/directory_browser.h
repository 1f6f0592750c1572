#pragma once
// The directory browser: the entries that match SearchPath, sorted, the
// directories first, in a scrolling window of seven rows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "program/program.h"

namespace k1804 {

constexpr size_t kMaxEntries = 512;
constexpr int kListRows = 7;

struct DirectoryEntry {
  uint8_t Attributes = 0;
  uint32_t Time = 0;  // packed DOS date (high) and time (low)
  int64_t Size = 0;
  std::string Name;      // code page 866, as listed
  std::string DiskName;  // the name on disk it stands for
};
using EntryList = std::vector<DirectoryEntry>;

extern const std::array<const char*, 12> MonthNames;

std::string ZeroPadded(unsigned value, int width);
// Where a name is longer than its column in the list.
constexpr char kCutMark = '\x10';  // ►
// The 41 characters of an entry's line in the list.
std::string EntryLineText(const DirectoryEntry& entry);
// true when the list's columns cannot show the entry's whole name.
bool NameIsCut(const DirectoryEntry& entry);
// The line of width characters that shows a cut name whole above the list.
std::string WholeNameLine(const std::string& name, size_t width);

bool CompareEntryNames(const DirectoryEntry& a, const DirectoryEntry& b);
void SortEntries(EntryList& entries);
void DirectoriesFirst(EntryList& entries);
void KeepDirectoriesOnly(EntryList& entries);
// The first 512 entries that match searchPath, "." left out.
void ReadDirectory(DosFileServices& dos, const std::string& searchPath, EntryList& entries);
// The list window's title: searchPath, shortened to 35 characters.
std::string ListTitle(const std::string& searchPath);

// FileChosen: FileMask holds the chosen file's name and SearchPath the
// pattern in its directory.
enum class BrowseOutcome { FileChosen, Cancelled };
BrowseOutcome BrowseDirectory(Program& p);

}  // namespace k1804
