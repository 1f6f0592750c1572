/*
 * Lets the user walk through directories in a popup list until a file is chosen or the list is
 * cancelled. BrowseDirectory completes the search pattern once, then reads, sorts and shows one
 * directory per pass; entering a directory rewrites the pattern and starts the next pass. The
 * shared state is in p.files: SearchPath holds the directory and the pattern, FileMask receives
 * the chosen name. Within a pass the list view keeps the current entry apart from the one last
 * drawn, so that the old highlight can be taken off after a move.
 */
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

// The size in bytes while it fits the eight columns, else in kilobytes, then
// megabytes and so on, rounded up, so that no size is ever shown too small.
std::string SizeColumn(int64_t size) {
  constexpr int64_t kFits = 99'999'999;  // eight digits
  if (size <= kFits) return RightAligned(std::to_string(size), 8);
  int64_t scaled = size;
  for (const char unit : {'K', 'M', 'G', 'T', 'P'}) {
    // Rounds up without first adding to a possibly huge value: 100,000,000 gives 99,999,999 / 1024
    // + 1 = 97,657, shown as 97657K.
    scaled = (scaled - 1) / 1024 + 1;
    // The unit takes one of the eight columns, so seven digits are left for the number.
    if (scaled <= kFits / 10 || unit == 'P') return RightAligned(std::to_string(scaled) + unit, 8);
  }
  return {};
}

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;)
    if (IsPathSeparator(path[i])) return i;
  return std::string::npos;
}

bool IsDirectory(const DirectoryEntry& e) { return (e.Attributes & attr::Directory) != 0; }

// Turns SearchPath into a directory followed by a full name pattern, the form that EnterDirectory
// and the fallback in BrowseDirectory edit by finding the last separator.
void PrepareSearchPath(Program& p) {
  std::string& path = p.files.SearchPath;
  path = p.files.dos.ExpandPath(path);
  uint8_t attributes = 0;
  // Without a separator at its end, an existing directory's last part would be taken for a file
  // name and searched for as the pattern.
  if (!path.empty() && !IsPathSeparator(path.back()) &&
      p.files.dos.GetFileAttributes(path, attributes) == dos::Ok && (attributes & attr::Directory))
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
  // This joins the last directory's name to the pattern; everything before index last stays put,
  // so the name can then be cut out by its old positions.
  path.erase(last, 1);
  const size_t previous = LastSeparator(path.substr(0, last));
  const size_t from = previous == std::string::npos ? 0 : previous + 1;
  path.erase(from, last - from);
}

// The first row of the dialog's inside, over the list, shows the whole name
// of the highlighted entry when the list cuts it; otherwise it shows what it
// held before the browser opened (blanks in the dialogs), and it is put back
// so when the list closes.
class WholeNameRow {
 public:
  // Saves the row's cells, so it has to run before the first Show. With no dialog open nothing is
  // saved, and Show then does nothing.
  explicit WholeNameRow(Program& p) : screen_(p.console.screen()) {
    const PopupWindow& dialog = p.windowSlots[window_slot::kDialog];
    if (!dialog.IsOpen) return;
    row_ = dialog.Inner.minRow;
    first_ = dialog.Inner.minColumn;
    attribute_ = dialog.Inner.textAttribute;
    for (int c = first_; c <= dialog.Inner.maxColumn; ++c) saved_.push_back(screen_.at(c, row_));
  }
  void Show(const DirectoryEntry* entry) {
    if (saved_.empty()) return;
    if (!entry || !NameIsCut(*entry)) {
      for (size_t i = 0; i < saved_.size(); ++i)
        screen_.at(first_ + static_cast<int>(i), row_) = saved_[i];
      return;
    }
    const std::string line = WholeNameLine(entry->Name, saved_.size());
    for (size_t i = 0; i < line.size(); ++i)
      screen_.at(first_ + static_cast<int>(i), row_) = {static_cast<uint8_t>(line[i]), attribute_};
  }

 private:
  TextScreen& screen_;
  int row_ = 0, first_ = 0;
  uint8_t attribute_ = 0;
  std::vector<Cell> saved_;
};

// The open list: the entry under the highlight (current, on row) and the
// one whose line was last drawn highlighted (shown, on shownRow).
class EntryListView {
 public:
  // entries must not be empty, or last_ would wrap round; ShowEntryList deals with an empty list
  // first. The list is held by reference and has to outlive the view.
  EntryListView(Program& p, const EntryList& entries)
      : p_(p), console_(p.console), entries_(entries), last_(entries.size() - 1) {}

  void WriteFirstPage() {
    WriteRows(console_, entries_, 0, std::min<size_t>(kListRows - 1, last_));
  }

  void Highlight(WholeNameRow& wholeName) {
    console_.MoveCursor(2, shownRow_);
    SetColors(console_, color::White, color::LightGrey);
    WriteEntryLine(console_, entries_[shown_]);
    console_.MoveCursor(2, shownRow_);
    wholeName.Show(&entries_[shown_]);
  }

  ListResult Cancel() {
    CloseWindow(console_, p_.windowSlots[window_slot::kOverDialog]);
    return ListResult::Cancelled;
  }

  ListResult Choose() {
    const DirectoryEntry& entry = entries_[current_];
    p_.files.FileMask = entry.Name;
    // Has to come before EnterDirectory, since it records the name under the directory SearchPath
    // still names.
    RememberChoice(p_, entry);
    CloseWindow(console_, p_.windowSlots[window_slot::kOverDialog]);
    if (IsDirectory(entry)) {
      EnterDirectory(p_, entry);
      return ListResult::DirectoryEntered;
    }
    return ListResult::FileChosen;
  }

  // A move changes current_ and row_ while shown_ and shownRow_ still tell where the old highlight
  // is. They catch up only once that line is redrawn plainly, and the next Highlight draws the new
  // one.
  void HandleExtendedKey(uint8_t code) {
    bool rewritten = false;
    switch (code) {
      case scan::PgUp: rewritten = ToFirstEntry(); break;
      case scan::PgDn: rewritten = ToLastEntry(); break;
      case scan::Down: MoveDown(); break;
      case scan::Up: MoveUp(); break;
      default: break;
    }
    // After a page is rewritten the old position may hold another entry, and redrawing shown_
    // there would overwrite it.
    if (!rewritten) Unhighlight();
    shown_ = current_;
    shownRow_ = row_;
  }

 private:
  // Each move returns true when it wrote the whole page anew.
  bool ToFirstEntry() {
    WriteFirstPage();
    current_ = 0;
    row_ = 1;
    return true;
  }

  bool ToLastEntry() {
    current_ = last_;
    // Up to seven entries fit without scrolling, so only the highlight moves. With eight, last_ is
    // 7 and entries 1 to 7 fill the page.
    if (last_ < static_cast<size_t>(kListRows)) {
      row_ = static_cast<int>(last_) + 1;
      return false;
    }
    WriteRows(console_, entries_, last_ - (kListRows - 1), last_);
    row_ = kListRows;
    return true;
  }

  void MoveDown() {
    if (current_ >= last_) return;
    ++current_;
    if (++row_ < kListRows + 1) return;
    // past the bottom row: the list scrolls up a line
    row_ = kListRows;
    // Deleting the top line lifts the old highlight from row 7 to row 6, where Unhighlight must
    // find it. Row 7 is left for the next Highlight to fill.
    shownRow_ = kListRows - 1;
    SetColors(console_, color::Yellow, color::LightGreen);
    console_.MoveCursor(2, 1);
    console_.DeleteLine();
  }

  void MoveUp() {
    if (current_ == 0) return;
    --current_;
    if (--row_ > 0) return;
    // above the top row: the list scrolls down a line
    row_ = 1;
    // The line inserted at the top pushes the old highlight down from row 1.
    shownRow_ = 2;
    SetColors(console_, color::Yellow, color::LightGreen);
    console_.MoveCursor(2, 1);
    console_.InsertLine();
  }

  void Unhighlight() {
    console_.MoveCursor(2, shownRow_);
    SetColors(console_, color::Yellow, color::LightGreen);
    WriteEntryLine(console_, entries_[shown_]);
  }

  Program& p_;
  Console& console_;
  const EntryList& entries_;
  const size_t last_;
  size_t current_ = 0, shown_ = 0;
  int row_ = 1, shownRow_ = 1;
};

ListResult ShowEntryList(Program& p, const EntryList& entries) {
  Console& console = p.console;
  SetColors(console, color::White, color::LightGreen);
  const int maxC = console.window().maxColumn, maxR = console.window().maxRow;
  OpenWindow(console, maxC / 2 - 27, maxR / 2 + 1, maxC / 2 + 17, maxR / 2 + 9,
             ListTitle(p.files.SearchPath), 0x0E, 0x0F, 2, p.windowSlots[window_slot::kOverDialog]);
  SetColors(console, color::Yellow, color::LightGreen);
  if (entries.empty()) {
    console.WaitForKey();
    CloseWindow(console, p.windowSlots[window_slot::kOverDialog]);
    FlushKeyboard(console);
    return ListResult::Cancelled;
  }
  EntryListView list(p, entries);
  list.WriteFirstPage();
  WholeNameRow wholeName(p);
  for (;;) {
    list.Highlight(wholeName);
    const uint8_t key = ReadKeyAmong(console, {0, key::Esc, key::Enter});
    if (key != 0) wholeName.Show(nullptr);  // the list closes
    if (key == key::Esc) return list.Cancel();
    if (key == key::Enter) return list.Choose();
    list.HandleExtendedKey(console.ReadKey());
  }
}

}  // namespace

// Fills from the last digit backwards and drops digits that do not fit: in width 2, 5 gives 05 and
// 123 gives 23.
std::string ZeroPadded(unsigned value, int width) {
  std::string digits(static_cast<size_t>(width), '0');
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  return digits;
}

namespace {

// The two columns of a name in the list: the base (8 characters at most)
// and the extension (3 at most); cut is set when either lost characters.
struct ListedName {
  std::string base, ext;
  bool baseCut = false, extCut = false;
};

ListedName SplitListedName(const std::string& name) {
  ListedName n;
  const size_t dot = name.find('.');
  // A dot in first place starts no extension, so .. and names such as .profile stay whole in the
  // base column.
  const bool hasExt = dot != std::string::npos && dot >= 1;
  const std::string whole = hasExt ? name.substr(0, dot) : name;
  n.base = whole.substr(0, 8);
  n.baseCut = whole.size() > 8;
  if (hasExt) {
    // The split is at the first dot: archive.tar.gz is listed as archive and tar, with the
    // extension marked as cut.
    const std::string rest = name.substr(dot + 1);
    n.ext = rest.substr(0, 3);
    n.extCut = rest.size() > 3;
  }
  return n;
}

}  // namespace

bool NameIsCut(const DirectoryEntry& entry) {
  const ListedName n = SplitListedName(entry.Name);
  return n.baseCut || n.extCut;
}

std::string EntryLineText(const DirectoryEntry& entry) {
  // A name longer than its column ends in a mark in the blank column after
  // it, so that names alike in their first characters are seen to differ.
  const ListedName n = SplitListedName(entry.Name);
  std::string line = " " + n.base + std::string(8 - n.base.size(), ' ') +
                     (n.baseCut ? kCutMark : ' ') + n.ext + std::string(3 - n.ext.size(), ' ') +
                     (n.extCut ? kCutMark : ' ');
  line += IsDirectory(entry) ? std::string("<DIR>   ") : SizeColumn(entry.Size);
  // The date packs the day in bits 0 to 4, the month in 5 to 8 and the years since 1980 above
  // them: 0x5821 is 1 January 2024. Seconds are not shown.
  const uint32_t date = entry.Time >> 16, clock = entry.Time & 0xFFFF;
  const unsigned day = date & 31, month = (date >> 5) & 15, year = (date >> 9) + 1980;
  const unsigned hour = clock >> 11, minute = (clock >> 5) & 63;
  line += RightAligned(std::to_string(day), 4) + "-";
  line += month >= 1 && month <= 12 ? MonthNames[month - 1] : "???";
  line += "-" + ZeroPadded(year % 100, 2);
  line += RightAligned(std::to_string(hour), 4) + ":" + ZeroPadded(minute, 2) + " ";
  return line;
}

std::string WholeNameLine(const std::string& name, size_t width) {
  std::string shown = name;
  if (shown.size() > width - 1) {
    // the beginning and the end, where names that differ usually differ
    const size_t tail = (width - 1 - 3) / 2 + 1;
    // Width 43 leaves 42 after the leading blank: tail is 39 / 2 + 1 = 20 and head 19, which fill
    // it exactly with the three dots.
    const size_t head = width - 1 - 3 - tail;
    shown = name.substr(0, head) + "..." + name.substr(name.size() - tail);
  }
  return " " + shown + std::string(width - 1 - shown.size(), ' ');
}

bool CompareEntryNames(const DirectoryEntry& a, const DirectoryEntry& b) {
  const auto less = [](const std::string& x, const std::string& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
      // Unsigned, so that letters above 127 in code page 866 come after the ASCII ones even where
      // char is signed.
      return static_cast<uint8_t>(c) < static_cast<uint8_t>(d);
    });
  };
  if (a.Name != b.Name) return less(a.Name, b.Name);
  return less(a.DiskName, b.DiskName);  // shown alike, yet different files
}

void SortEntries(EntryList& entries) {
  std::sort(entries.begin(), entries.end(), CompareEntryNames);
}

// Stable, so the name order from SortEntries survives within both groups.
void DirectoriesFirst(EntryList& entries) {
  std::stable_partition(entries.begin(), entries.end(), IsDirectory);
}

// Counts the directories and cuts the list to that length, so DirectoriesFirst must have run;
// otherwise files would be kept and directories lost.
void KeepDirectoriesOnly(EntryList& entries) {
  const auto count = std::count_if(entries.begin(), entries.end(), IsDirectory);
  entries.resize(static_cast<size_t>(count));
}

// Any code but Ok ends the listing, so a search that fails at once looks like one that matched
// nothing.
void ReadDirectory(DosFileServices& dos, const std::string& searchPath, EntryList& entries) {
  entries.clear();
  constexpr uint8_t kListed = attr::ReadOnly | attr::Hidden | attr::System | attr::Directory |
                              attr::Archive;
  DirectorySearch search;
  FoundEntry found;
  for (int code = dos.FindFirstEntry(searchPath, kListed, search, found);
       code == dos::Ok && entries.size() < kMaxEntries; code = dos.FindNextEntry(search, found)) {
    if (found.Name == ".") continue;
    entries.push_back({found.Attributes, found.Time, found.Size, found.Name, found.DiskName});
  }
}

std::string ListTitle(const std::string& searchPath) {
  if (searchPath.size() <= 35) return searchPath;
  return searchPath.substr(0, 3) + "..." + searchPath.substr(searchPath.size() - 29);
}

BrowseOutcome BrowseDirectory(Program& p) {
  HideCursor(p.console);
  PrepareSearchPath(p);
  EntryList entries;
  ListResult result = ListResult::DirectoryEntered;
  do {
    entries.clear();
    std::string& path = p.files.SearchPath;
    ReadDirectory(p.files.dos, path, entries);
    // When nothing matches the pattern, the same directory is read again with *.* and only its
    // directories are listed, so the user can still move on.
    const bool fallback = entries.empty();
    if (fallback) {
      const std::string kept = path;
      const size_t last = LastSeparator(path);
      path = (last == std::string::npos ? std::string() : path.substr(0, last + 1)) + "*.*";
      ReadDirectory(p.files.dos, path, entries);
      // The pattern comes back before the list is shown, so it appears in the title and carries
      // over into the next directory.
      path = kept;
    }
    SortEntries(entries);
    DirectoriesFirst(entries);
    if (fallback) KeepDirectoriesOnly(entries);
    result = ShowEntryList(p, entries);
  } while (result == ListResult::DirectoryEntered);  // a directory entered: its list next
  ShowCursor(p.console);
  return result == ListResult::Cancelled ? BrowseOutcome::Cancelled : BrowseOutcome::FileChosen;
}

}  // namespace k1804
