#pragma once
// The student part of every lab, built into the program from labs/ (the
// statements, the start files, the public expectations and the index), so
// that k1804 labs hands a class its folder wherever the program is installed.
// The teacher's references are never among them.
#include <span>
#include <string_view>

namespace k1804 {

struct LabFile {
  std::string_view path;  // relative, with '/': "lab3/lab3.k04"
  std::string_view text;  // the file's bytes
};

// Sorted by path.
std::span<const LabFile> LabFiles();

}  // namespace k1804
