#pragma once
// The checks that the file dialogs run before they touch a file, and the
// message window that reports every file-system failure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "program/program.h"

namespace k1804 {

enum class FileErrorKind {
  FileNotFound,
  PathNotFound,
  TooManyOpenFiles,
  AccessDenied,
  UnknownError,
  InvalidNumber,
  CriticalError,
  InvalidAccessCode,
  WriteProtected,
  DriveNotReady,
  WriteFault,
  ReadFault,
  HardwareFailure,  // the last: kFileErrorKinds counts to it
};
constexpr size_t kFileErrorKinds = static_cast<size_t>(FileErrorKind::HardwareFailure) + 1;

struct FileErrorMessage {
  bool bell;
  std::string first;   // code page 866
  int blanks;          // 0: one piece only
  std::string second;  // lands on the third row of the window
};
const FileErrorMessage& MessageOf(FileErrorKind kind);

// How a result code is taken; nullopt: the check does not fail on it.
std::optional<FileErrorKind> SearchCodeKind(int code);  // directory search
std::optional<FileErrorKind> ProbeCodeKind(int code);   // open for reading, as a probe
std::optional<FileErrorKind> CreateCodeKind(int code);  // TryCreateFile
// A file that passed the checks but cannot be opened for reading.
FileErrorKind OpenCodeKind(int code);

// Shows the message in a window of slot 2, waits for a key, removes it.
void ReportIoError(Program& p, FileErrorKind kind);

bool CheckFileSpec(Program& p, std::string_view path, std::string_view name,
                   std::string_view extension, bool forSave);
bool TryCreateFile(Program& p, std::string_view path);

}  // namespace k1804
