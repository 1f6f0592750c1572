#pragma once
#include <string>
#include <string_view>

#include "program/program.h"

namespace k1804 {

void SaveFile(Program& p);        // F2
void SaveAsDialog(Program& p);    // menu item 6
void OpenFileDialog(Program& p);  // F3
// The file named on the command line (a path on disk, UTF-8), opened as F3
// opens a typed name: its errors in the same windows, nothing loaded then.
void OpenFileAtStart(Program& p, const std::string& diskPath);

// A directory short enough that "*.k04" after it fits the file-name field:
// beyond 30 characters, cut back to the last separator within the first 29.
std::string ShortenDirForMask(std::string_view dir);

}  // namespace k1804
