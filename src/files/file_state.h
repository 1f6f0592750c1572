#pragma once
// Which file the microprogram belongs to, and the state of the file dialogs.
#include <string>

namespace k1804 {

struct FileState {
  std::string CurrentFileName;  // code page 866
  std::string CurrentFileDir;   // with its trailing "\" or empty (the working directory)
  bool FileUnnamed = true;
  std::string FileMask = "*.k04";
  bool InsertMode = true;
  std::string SearchPath;
  bool FileExists = false;
};

}  // namespace k1804
