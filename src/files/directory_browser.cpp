#include "files/directory_browser.h"

#include <algorithm>

#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {

const std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

enum class ListResult { Cancelled, FileChosen, DirectoryEntered };

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Sizes that need more than the eight columns are shown in kilobytes.
std::string SizeColumn(int32_t size) {
  if (size <= 99'999'999) return RightAligned(std::to_string(size), 8);
  return RightAligned(std::to_string((static_cast<int64_t>(size) + 1023) / 1024) + "K", 8);
}

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;)
    if (IsPathSeparator(path[i])) return i;
  return std::string::npos;
}

bool IsDirectory(const DirectoryEntry& e) { return (e.Attributes & attr::Directory) != 0; }

void PrepareSearchPath(Program& p) {
  std::string& path = p.files.SearchPath;
  path = p.files.dos.ExpandPath(path);
  uint8_t attributes = 0;
  if (!path.empty() && !IsPathSeparator(path.back()) &&
      p.files.dos.GetFileAttributes(path, attributes) == dos::Ok &&
      (attributes & attr::Directory))
    path += kPathSeparator;
  PathParts parts = SplitPath(path);
  if (parts.name.empty()) parts.name = "*";
  if (parts.ext.empty() || parts.ext == ".") parts.ext = ".*";
  path = parts.dir + parts.name + parts.ext;
}

void WriteEntryLine(Console& console, const DirectoryEntry& entry) {
  console.WriteText(EntryLineText(entry));
}

void WriteRows(Console& console, const EntryList& entries, size_t first, size_t last) {
  SetColors(console, color::Yellow, color::LightGreen);
  for (size_t i = first; i <= last; ++i) {
    console.MoveCursor(2, static_cast<int>(i - first) + 1);
    WriteEntryLine(console, entries[i]);
  }
}

// A listed name that stands for a different disk name must still lead there.
void RememberChoice(Program& p, const DirectoryEntry& entry) {
  if (DiskNameFromCp866(entry.Name) != entry.DiskName)
    p.files.dos.RememberShownName(SplitPath(p.files.SearchPath).dir, entry.Name, entry.DiskName);
}

void EnterDirectory(Program& p, const DirectoryEntry& entry) {
  std::string& path = p.files.SearchPath;
  std::string& mask = p.files.FileMask;
  const size_t last = LastSeparator(path);
  if (entry.Name != "..") {
    mask += kPathSeparator;
    path.insert(last == std::string::npos ? 0 : last + 1, mask);
    return;
  }
  if (last == std::string::npos) return;
  path.erase(last, 1);
  const size_t previous = LastSeparator(path.substr(0, last));
  const size_t from = previous == std::string::npos ? 0 : previous + 1;
  path.erase(from, last - from);
}

ListResult ShowEntryList(Program& p, const EntryList& entries, bool& relist) {
  Console& console = p.console;
  SetColors(console, color::White, color::LightGreen);
  const int maxC = console.window().maxColumn, maxR = console.window().maxRow;
  OpenWindow(console, maxC / 2 - 27, maxR / 2 + 1, maxC / 2 + 17, maxR / 2 + 9,
             ListTitle(p.files.SearchPath), 0x0E, 0x0F, 2, p.windowSlots[2]);
  SetColors(console, color::Yellow, color::LightGreen);
  if (entries.empty()) {
    console.WaitForKey();
    CloseWindow(console, p.windowSlots[2]);
    FlushKeyboard(console);
    return ListResult::Cancelled;
  }
  const size_t last = entries.size() - 1;
  WriteRows(console, entries, 0, std::min<size_t>(kListRows - 1, last));
  size_t current = 0, shown = 0;
  int row = 1, shownRow = 1;
  for (;;) {
    console.MoveCursor(2, shownRow);
    SetColors(console, color::White, color::LightGrey);
    WriteEntryLine(console, entries[shown]);
    console.MoveCursor(2, shownRow);
    uint8_t key;
    do {
      key = console.ReadKey();
    } while (key != 0 && key != key::Esc && key != key::Enter);
    if (key == key::Esc) {
      CloseWindow(console, p.windowSlots[2]);
      return ListResult::Cancelled;
    }
    if (key == key::Enter) {
      const DirectoryEntry& entry = entries[current];
      p.files.FileMask = entry.Name;
      RememberChoice(p, entry);
      CloseWindow(console, p.windowSlots[2]);
      if (IsDirectory(entry)) {
        EnterDirectory(p, entry);
        relist = false;
        return ListResult::DirectoryEntered;
      }
      relist = true;
      return ListResult::FileChosen;
    }
    bool rewritten = false;
    switch (console.ReadKey()) {
      case scan::PgUp:
        WriteRows(console, entries, 0, std::min<size_t>(kListRows - 1, last));
        current = 0;
        row = 1;
        rewritten = true;
        break;
      case scan::PgDn:
        if (last >= static_cast<size_t>(kListRows)) {
          WriteRows(console, entries, last - (kListRows - 1), last);
          row = kListRows;
          rewritten = true;
        } else {
          row = static_cast<int>(last) + 1;
        }
        current = last;
        break;
      case scan::Down:
        if (current < last) {
          ++current;
          if (++row == kListRows + 1) {
            row = kListRows;
            shownRow = kListRows - 1;
            SetColors(console, color::Yellow, color::LightGreen);
            console.MoveCursor(2, 1);
            console.DeleteLine();
          }
        }
        break;
      case scan::Up:
        if (current > 0) {
          --current;
          if (--row == 0) {
            row = 1;
            shownRow = 2;
            SetColors(console, color::Yellow, color::LightGreen);
            console.MoveCursor(2, 1);
            console.InsertLine();
          }
        }
        break;
      default:
        break;
    }
    if (!rewritten) {
      console.MoveCursor(2, shownRow);
      SetColors(console, color::Yellow, color::LightGreen);
      WriteEntryLine(console, entries[shown]);
    }
    shown = current;
    shownRow = row;
  }
}

}  // namespace

std::string ZeroPadded(unsigned value, int width) {
  std::string digits(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  return digits;
}

std::string EntryLineText(const DirectoryEntry& entry) {
  const std::string& name = entry.Name;
  const size_t dot = name.find('.');
  std::string base, ext;
  if (dot != std::string::npos && dot >= 1) {
    base = name.substr(0, std::min<size_t>(dot, 8));
    ext = name.substr(dot + 1, 3);
  } else {
    base = name.substr(0, 8);
  }
  std::string line = " " + base + std::string(9 - base.size(), ' ') + ext +
                     std::string(4 - ext.size(), ' ');
  line += IsDirectory(entry) ? std::string("<DIR>   ") : SizeColumn(entry.Size);
  const uint32_t date = entry.Time >> 16, clock = entry.Time & 0xFFFF;
  const unsigned day = date & 31, month = (date >> 5) & 15, year = (date >> 9) + 1980;
  const unsigned hour = clock >> 11, minute = (clock >> 5) & 63;
  line += RightAligned(std::to_string(day), 4) + "-";
  line += month >= 1 && month <= 12 ? MonthNames[month - 1] : "???";
  line += "-" + ZeroPadded(year % 100, 2);
  line += RightAligned(std::to_string(hour), 4) + ":" + ZeroPadded(minute, 2) + " ";
  return line;
}

bool CompareEntryNames(const DirectoryEntry& a, const DirectoryEntry& b) {
  const auto less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(
        x.begin(), x.end(), y.begin(), y.end(),
        [](char c, char d) { return static_cast<uint8_t>(c) < static_cast<uint8_t>(d); });
  };
  if (a.Name != b.Name) return less(a.Name, b.Name);
  return less(a.DiskName, b.DiskName);  // shown alike, yet different files
}

void SortEntries(EntryList& entries) {
  std::sort(entries.begin(), entries.end(), CompareEntryNames);
}

void DirectoriesFirst(EntryList& entries) {
  std::stable_partition(entries.begin(), entries.end(), IsDirectory);
}

void KeepDirectoriesOnly(EntryList& entries) {
  const auto count = std::count_if(entries.begin(), entries.end(), IsDirectory);
  entries.resize(static_cast<size_t>(count));
}

void ReadDirectory(DosFileServices& dos, const std::string& searchPath, EntryList& entries) {
  entries.clear();
  constexpr uint8_t kListed =
      attr::ReadOnly | attr::Hidden | attr::System | attr::Directory | attr::Archive;
  DirectorySearch search;
  FoundEntry found;
  for (int code = dos.FindFirstEntry(searchPath, kListed, search, found);
       code == dos::Ok && entries.size() < kMaxEntries; code = dos.FindNextEntry(search, found)) {
    if (found.name == ".") continue;
    entries.push_back({found.attributes, found.time, found.size, found.name, found.diskName});
  }
}

std::string ListTitle(const std::string& searchPath) {
  if (searchPath.size() <= 35) return searchPath;
  return searchPath.substr(0, 3) + "..." + searchPath.substr(searchPath.size() - 29);
}

bool BrowseDirectory(Program& p) {
  bool relist = true;
  HideCursor(p.console);
  EntryList entries;
  do {
    entries.clear();
    if (relist) PrepareSearchPath(p);
    std::string& path = p.files.SearchPath;
    ReadDirectory(p.files.dos, path, entries);
    const bool fallback = entries.empty();
    if (fallback) {
      const std::string kept = path;
      const size_t last = LastSeparator(path);
      path = (last == std::string::npos ? std::string() : path.substr(0, last + 1)) + "*.*";
      ReadDirectory(p.files.dos, path, entries);
      path = kept;
    }
    SortEntries(entries);
    DirectoriesFirst(entries);
    if (fallback) KeepDirectoriesOnly(entries);
    if (ShowEntryList(p, entries, relist) == ListResult::Cancelled) {
      entries.clear();
      ShowCursor(p.console);
      return true;
    }
  } while (!relist);
  entries.clear();
  ShowCursor(p.console);
  return false;
}

}  // namespace k1804
