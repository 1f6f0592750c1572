#pragma once
// Which file the microprogram belongs to, and the state of the file dialogs.
#include <filesystem>
#include <string>

#include "file_services/dos_files.h"

namespace k1804 {

constexpr int kFileMaskLength = 35;

struct FileState {
  std::string CurrentFileName;  // code page 866
  std::string CurrentFileDir;   // with its trailing separator, or empty (the working directory)
  bool FileUnnamed = true;
  std::string FileMask = "*.k04";
  bool InsertMode = true;
  std::string SearchPath;
  bool FileExists = false;
  // The file on disk that CurrentFileDir + CurrentFileName (held in
  // CurrentFileDiskPathOf) named when it was opened or saved, so that F2 finds
  // it again even where the shown name stands in for letters the code page
  // lacks.
  std::filesystem::path CurrentFileDiskPath;
  std::string CurrentFileDiskPathOf;
  // The file services; tests give them a file system of their own.
  DosFileServices dos;
};

}  // namespace k1804
