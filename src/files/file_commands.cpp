#include "files/file_commands.h"

#include "files/directory_browser.h"
#include "files/edit_line.h"
#include "files/file_checks.h"
#include "files/memory_backup.h"
#include "files/microprogram_file.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

const std::string kDefaultMask = "*.k04";

std::string CutToMask(std::string text) {
  if (text.size() > static_cast<size_t>(kFileMaskLength)) text.resize(kFileMaskLength);
  return text;
}

bool IsPattern(const PathParts& parts) { return parts.name == "*" || parts.ext == ".*"; }

// Opens the dialog's window in slot 1 and writes the prompt; the cursor
// stands where the field begins.
void OpenNameDialog(Program& p, std::string_view title) {
  Console& console = p.console;
  SetColors(console, color::Yellow, p.editor.ScreenBackground);
  const int maxC = console.window().maxColumn, maxR = console.window().maxRow;
  OpenWindow(console, maxC / 2 - 29, maxR / 2 - 2, maxC / 2 + 19, maxR / 2 + 2, title, 0x0E, 0x0F,
             1, p.windowSlots[window_slot::kDialog]);
  console.WriteLine();
  console.WriteText(Cp866(" Имя файла :"));
}

// SearchPath from the typed text, with ".k04" for a missing extension and
// "*" for a missing name; the parts come back with every wildcard part
// turned into "*" or ".*", while SearchPath keeps the pattern as typed.
PathParts TakeTypedPath(FileState& f) {
  f.SearchPath = f.FileMask;
  PathParts parts = SplitPath(f.SearchPath);
  if (parts.ext.empty()) parts.ext = ".k04";
  if (parts.name.empty()) parts.name = "*";
  f.SearchPath = parts.dir + parts.name + parts.ext;
  return parts;
}

void MarkWildcards(PathParts& parts) {
  if (HasWildcards(parts.name)) parts.name = "*";
  if (HasWildcards(parts.ext)) parts.ext = ".*";
}

// After a browse: SearchPath names the chosen file in its directory.
PathParts TakeChosenFile(FileState& f) {
  f.SearchPath = SplitPath(f.SearchPath).dir + f.FileMask;
  return SplitPath(f.SearchPath);
}

void BecomeCurrentFile(FileState& f, const PathParts& parts,
                       const std::filesystem::path& nativePath) {
  f.CurrentFileDir = parts.dir;
  f.CurrentFileName = parts.name + parts.ext;
  f.CurrentFileDiskPath = nativePath;
  f.CurrentFileDiskPathOf = f.CurrentFileDir + f.CurrentFileName;
}

// The overwrite question over the hidden dialog; true for Y, false for N.
bool AskOverwrite(Program& p) {
  Console& console = p.console;
  console.SetTextAttribute(0x5E);
  HideCursor(console);
  const int maxC = console.window().maxColumn, maxR = console.window().maxRow;
  OpenWindow(console, maxC / 2 - 27, maxR / 2 + 1, maxC / 2 + 17, maxR / 2 + 5, "", 0x0E, 0x0F, 1,
             p.windowSlots[window_slot::kOverDialog]);
  console.MoveCursor(1, 2);
  console.WriteChar(7);
  console.WriteText(Cp866(" Перезаписать уже существующий файл? [Y/N]"));
  uint8_t answer = 0;
  while (answer != 'Y' && answer != 'N') {
    uint8_t key = console.ReadKey();
    if (key == 0) {
      console.ReadKey();  // the scan code of an extended key
      continue;
    }
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
    answer = key;
  }
  CloseWindow(console, p.windowSlots[window_slot::kOverDialog]);
  ShowWindow(console, p.windowSlots[window_slot::kDialog]);
  ShowCursor(console);
  return answer == 'Y';
}

}  // namespace

std::string ShortenDirForMask(std::string_view dir) {
  if (dir.size() <= 30) return std::string(dir);
  const std::string_view head = dir.substr(0, 29);
  for (size_t i = head.size(); i-- > 0;)
    if (IsPathSeparator(head[i])) return std::string(head.substr(0, i + 1));
  return {};
}

void SaveFile(Program& p) {
  FileState& f = p.files;
  if (f.FileUnnamed) {
    SaveAsDialog(p);
    return;
  }
  const std::string path = f.CurrentFileDir + f.CurrentFileName;
  if (!f.CurrentFileDiskPath.empty() && f.CurrentFileDiskPathOf == path) {
    WriteMicroprogramFileAt(p, f.CurrentFileDiskPath);
  } else {
    WriteMicroprogramFile(p, path);
  }
}

void SaveAsDialog(Program& p) {
  Console& console = p.console;
  FileState& f = p.files;
  PopupWindow& dialog = p.windowSlots[window_slot::kDialog];
  OpenNameDialog(p, Cp866(" СОХРАНИТЬ КАК ... "));
  const std::string savedMask = f.FileMask;
  PathParts parts;
  std::string nextMask;
  // The file last chosen in the browser: its path and the name the field got.
  std::string chosenPath, chosenName;
  for (;;) {
    SetColors(console, color::Yellow, p.editor.ScreenBackground);
    console.MoveCursor(13, 2);
    console.WriteText(std::string(kFileMaskLength, ' '));
    console.MoveCursor(13, 2);
    if (EditLine(p, kFileMaskLength) == LineOutcome::Cancelled) {
      CloseWindow(console, dialog);
      f.FileMask = savedMask;
      return;
    }
    parts = TakeTypedPath(f);
    const std::string typedDir = parts.dir;
    if (!chosenName.empty() && f.FileMask == chosenName) {
      // After "N", the chosen name left as it was still means the chosen
      // file, in the folder where it was chosen and without ".k04" added.
      f.SearchPath = chosenPath;
      parts = SplitPath(chosenPath);
    }
    HideWindow(console, dialog, false);
    MarkWildcards(parts);
    if (!CheckFileSpec(p, f.SearchPath, parts.name, parts.ext, true)) {
      CloseWindow(console, dialog);
      f.FileMask = savedMask;
      return;
    }
    bool ask = f.FileExists;
    if (IsPattern(parts)) {
      if (BrowseDirectory(p) == BrowseOutcome::Cancelled) {
        f.FileMask = CutToMask(parts.dir + kDefaultMask);
        CloseWindow(console, dialog);
        return;
      }
      parts = TakeChosenFile(f);
      chosenPath = f.SearchPath;
      chosenName = f.FileMask;
      nextMask = ShortenDirForMask(parts.dir) + kDefaultMask;
      ask = true;
    } else {
      nextMask = CutToMask(typedDir + kDefaultMask);
    }
    if (!ask || AskOverwrite(p)) break;
  }
  CloseWindow(console, dialog);
  if (!TryCreateFile(p, f.SearchPath)) {
    f.FileMask = savedMask;
    return;
  }
  f.FileMask = nextMask;
  const std::filesystem::path nativePath = f.dos.ResolvePath(f.SearchPath);
  if (!WriteMicroprogramFileAt(p, nativePath)) return;
  BecomeCurrentFile(f, parts, nativePath);
  f.FileUnnamed = false;
  p.pathMarks[MarkNextFromExternal] = true;
}

void OpenFileDialog(Program& p) {
  Console& console = p.console;
  FileState& f = p.files;
  PopupWindow& dialog = p.windowSlots[window_slot::kDialog];
  OpenNameDialog(p, Cp866(" ОТКРЫТЬ "));
  const std::string savedMask = f.FileMask;
  if (EditLine(p, kFileMaskLength) == LineOutcome::Cancelled) {
    f.FileMask = savedMask;
    CloseWindow(console, dialog);
    return;
  }
  PathParts parts = TakeTypedPath(f);
  HideWindow(console, dialog, false);
  MarkWildcards(parts);
  if (!CheckFileSpec(p, f.SearchPath, parts.name, parts.ext, false)) {
    f.FileMask = savedMask;
    CloseWindow(console, dialog);
    return;
  }
  if (IsPattern(parts)) {
    if (BrowseDirectory(p) == BrowseOutcome::Cancelled) {
      f.FileMask = CutToMask(parts.dir + kDefaultMask);
      CloseWindow(console, dialog);
      return;
    }
    parts = TakeChosenFile(f);
  }
  f.FileMask = ShortenDirForMask(parts.dir) + kDefaultMask;
  const std::filesystem::path nativePath = f.dos.ResolvePath(f.SearchPath);
  ReadFile file;
  if (const int code = f.dos.OpenForReading(f.SearchPath, file); code != dos::Ok) {
    // Passed the checks yet cannot be read (a directory of that name, a
    // locked file): nothing is loaded.
    ReportIoError(p, OpenCodeKind(code));
    CloseWindow(console, dialog);
    return;
  }
  // What the memory held, under the name it was shown with.
  BackUpMemory(p);
  BecomeCurrentFile(f, parts, nativePath);
  CloseWindow(console, dialog);
  LoadMicroprogramFile(p, file);
}

void OpenFileAtStart(Program& p, const std::string& diskPath) {
  FileState& f = p.files;
  const std::string programPath = Cp866NameFromDisk(diskPath);
  const PathParts parts = SplitPath(programPath);
  // A name the code page cannot show comes out with "?" in it: say which
  // file on disk the shown name stands for, as a listing would.
  const size_t slash = diskPath.find_last_of('/');
  const std::string diskName = slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
  if (DiskNameFromCp866(parts.name + parts.ext) != diskName)
    f.dos.RememberShownName(parts.dir, parts.name + parts.ext, diskName);
  f.SearchPath = programPath;
  if (!CheckFileSpec(p, f.SearchPath, parts.name, parts.ext, false)) return;
  f.FileMask = ShortenDirForMask(parts.dir) + kDefaultMask;
  const std::filesystem::path nativePath = f.dos.ResolvePath(f.SearchPath);
  ReadFile file;
  if (const int code = f.dos.OpenForReading(f.SearchPath, file); code != dos::Ok) {
    ReportIoError(p, OpenCodeKind(code));
    return;
  }
  BecomeCurrentFile(f, parts, nativePath);
  LoadMicroprogramFile(p, file);
}

}  // namespace k1804
