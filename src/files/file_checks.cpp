/*
 * Sorts DOS result codes into message kinds and shows the matching error window. CheckFileSpec
 * goes first, with a directory search and, if that ends in NoMoreFiles, a trial open for reading;
 * for a save, TryCreateFile follows later. Search, probe and creation each have their own function
 * for judging codes, because a code that fails one step may be harmless in another. A failure goes
 * through ReportIoError before the check returns false, so callers need not report it again.
 * FileExists carries the result of a save check to the Save As dialog's overwrite question.
 */
#include "files/file_checks.h"

#include <array>
#include <iterator>

#include "platform/cp866.h"
#include "screen/primitives.h"
#include "screen/windows.h"

namespace k1804 {
namespace {

bool InRange(int code, int low, int high) { return code >= low && code <= high; }

// The kinds every column shares: the device errors and the four DOS errors.
std::optional<FileErrorKind> CommonKind(int code) {
  switch (code) {
    case dos::TooManyOpenFiles: return FileErrorKind::TooManyOpenFiles;
    case dos::AccessDenied: return FileErrorKind::AccessDenied;
    case dos::InvalidAccessCode: return FileErrorKind::InvalidAccessCode;
    case dos::WriteProtected: return FileErrorKind::WriteProtected;
    case dos::DriveNotReady: return FileErrorKind::DriveNotReady;
    case dos::WriteFault: return FileErrorKind::WriteFault;
    case dos::ReadFault: return FileErrorKind::ReadFault;
    case dos::HardwareFailure: return FileErrorKind::HardwareFailure;
    default: return std::nullopt;
  }
}

}  // namespace

const FileErrorMessage& MessageOf(FileErrorKind kind) {
  // The "p" in "устpойства" and "устpойство" of three messages is the Latin
  // letter, as the messages have always been written.
  static const FileErrorMessage messages[] = {
      {true, Cp866("  Указанного файла нет.    "), 0, ""},
      {true, Cp866("  Маршрут не найден !!!  "), 0, ""},
      {true, Cp866(" Слишком много открытых"), 12, Cp866("файлов !")},
      {false, Cp866("Запрет доступа к файлу !!!"), 0, ""},
      {true, Cp866(" Неопознанная ошибка !!!"), 0, ""},
      {true, Cp866("Неверный числовой формат."), 0, ""},
      {true, Cp866("   Критическая ошибка   "), 0, ""},
      {false, Cp866(" Некорректный код доступа"), 10, Cp866("к файлам.")},
      {false, Cp866(" Диск доступен только для"), 10, Cp866(" чтения.")},
      {false,
       Cp866("   Ошибка уст"
             "p"
             "ойства !"),
       0, ""},
      {false, Cp866("  Ошибка при записи на "), 10,
       Cp866("уст"
             "p"
             "ойство !!!")},
      {false, Cp866("  Ошибка при чтении с  "), 10,
       Cp866("уст"
             "p"
             "ойства !!!")},
      {false, Cp866("  Ошибка устройства или "), 10, Cp866(" диска !!!")},
  };
  // This checks only the count. The entries must also follow the order of the enum, since the kind
  // is used as the index.
  static_assert(std::size(messages) == kFileErrorKinds, "one message for each FileErrorKind");
  return messages[static_cast<size_t>(kind)];
}

std::optional<FileErrorKind> SearchCodeKind(int code) {
  if (code == dos::FileNotFound) return FileErrorKind::FileNotFound;
  if (code == dos::PathNotFound) return FileErrorKind::PathNotFound;
  if (auto kind = CommonKind(code)) return kind;
  // The ranges come last so that they catch only codes without a kind of their own; placed first,
  // they would hide the specific messages.
  if (InRange(code, 1, 17)) return FileErrorKind::UnknownError;
  if (InRange(code, 151, 159)) return FileErrorKind::CriticalError;
  return std::nullopt;  // 18 and codes outside the table
}

std::optional<FileErrorKind> ProbeCodeKind(int code) {
  if (code == dos::Ok || code == dos::PathNotFound) return std::nullopt;
  if (code == dos::FileNotFound) return FileErrorKind::FileNotFound;
  if (auto kind = CommonKind(code)) return kind;
  return FileErrorKind::UnknownError;
}

std::optional<FileErrorKind> CreateCodeKind(int code) {
  if (auto kind = CommonKind(code)) return kind;
  // A leftover code from 151 to 159 is UnknownError here but CriticalError in a search.
  if (InRange(code, 151, 159)) return FileErrorKind::UnknownError;
  return std::nullopt;
}

FileErrorKind OpenCodeKind(int code) {
  // Taken first because ProbeCodeKind returns nullopt for PathNotFound, which value_or would turn
  // into UnknownError.
  if (code == dos::PathNotFound) return FileErrorKind::PathNotFound;
  return ProbeCodeKind(code).value_or(FileErrorKind::UnknownError);
}

void ReportIoError(Program& p, FileErrorKind kind) {
  static const std::string title = Cp866(" ОШИБКА ");
  Console& console = p.console;
  console.SetTextAttribute(0x5E);
  const int maxC = console.window().maxColumn, maxR = console.window().maxRow;
  OpenWindow(console, maxC / 2 - 19, maxR / 2 + 1, maxC / 2 + 9, maxR / 2 + 5, title, 0x0E, 0x0F, 1,
             p.windowSlots[window_slot::kOverDialog]);
  HideCursor(console);
  console.MoveCursor(2, 2);
  const FileErrorMessage& message = MessageOf(kind);
  if (message.bell) console.WriteChar(7);
  console.WriteText(message.first);
  // The second piece gets no MoveCursor of its own: the blanks carry the text past the row's end.
  // For TooManyOpenFiles, 23 characters and 12 blanks make 35, more than the window's 29 columns,
  // so a change to the text or the width needs a new count.
  if (message.blanks > 0) {
    console.WriteText(std::string(message.blanks, ' '));
    console.WriteText(message.second);
  }
  console.WaitForKey();
  CloseWindow(console, p.windowSlots[window_slot::kOverDialog]);
  FlushKeyboard(console);
  ShowCursor(console);
}

bool CheckFileSpec(Program& p, std::string_view path, std::string_view name,
                   std::string_view extension, bool forSave) {
  DirectorySearch search;
  FoundEntry entry;
  const int code = p.files.dos.FindFirstEntry(path, attr::AnyFile, search, entry);
  if (InRange(code, 1, 17) || InRange(code, 150, 162)) {
    // The dereference needs a kind for each code let in above. SearchCodeKind's own ranges stop at
    // 159, so 150 and 160 to 162 depend on CommonKind.
    ReportIoError(p, *SearchCodeKind(code));
    return false;
  }
  if (code == dos::Ok && forSave) p.files.FileExists = true;
  if (code == dos::NoMoreFiles) {
    int probe;
    {
      // The inner scope destroys the ReadFile before an error window can wait for a key.
      ReadFile file;
      probe = p.files.dos.OpenForReading(path, file);
    }
    if (probe == dos::PathNotFound) probe = dos::Ok;
    // A pattern that matches nothing is no error. This precedes the save case, so FileExists keeps
    // its value for a pattern; Save As asks anyway after a browse.
    if (probe == dos::FileNotFound && (name == "*" || extension == ".*")) probe = dos::Ok;
    if (probe == dos::FileNotFound && forSave) {
      probe = dos::Ok;
      p.files.FileExists = false;
    }
    if (probe != dos::Ok) {
      // Ok and PathNotFound, the two codes without a probe kind, cannot get here, so the
      // dereference holds.
      ReportIoError(p, *ProbeCodeKind(probe));
      return false;
    }
  }
  return true;
}

bool TryCreateFile(Program& p, std::string_view path) {
  int code = p.files.dos.CreateForWriting(path);
  if (code == dos::PathNotFound) code = dos::Ok;
  if (const auto kind = CreateCodeKind(code)) {
    ReportIoError(p, *kind);
    return false;
  }
  return true;
}

}  // namespace k1804
