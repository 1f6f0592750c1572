# Writes OUT, a C++ source that holds the student part of every lab under
# ROOT (README.md, and of each labN/ its statements, start file and public
# expectations), for k1804 labs. Run with cmake -P.
file(GLOB lab_files RELATIVE ${ROOT} LIST_DIRECTORIES false
     ${ROOT}/README.md ${ROOT}/lab*/task.*.md ${ROOT}/lab*/lab*.k04 ${ROOT}/lab*/lab*.exp)
list(SORT lab_files)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS lab_files)
  file(READ ${ROOT}/${name} hex HEX)
  # Every byte as an escape, 40 to a line of adjacent literals.
  string(REPEAT "." 80 line)
  string(REGEX MATCHALL "${line}" lines "${hex}")
  string(LENGTH "${hex}" length)
  math(EXPR rest "${length} % 80")
  if(rest)
    math(EXPR from "${length} - ${rest}")
    string(SUBSTRING "${hex}" ${from} -1 tail)
    list(APPEND lines ${tail})
  endif()
  list(JOIN lines "\"\n    \"" escaped)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${escaped}")
  string(APPEND arrays "constexpr char kFile${index}[] =\n    \"${escaped}\";\n")
  string(APPEND entries "    {\"${name}\", {kFile${index}, sizeof kFile${index} - 1}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUT}.new "// Written by cmake/embed_labs.cmake from labs/; do not edit.
#include \"cli/lab_files.h\"

namespace k1804 {
namespace {
${arrays}
constexpr LabFile kFiles[] = {
${entries}};
}  // namespace

std::span<const LabFile> LabFiles() { return kFiles; }

}  // namespace k1804
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
