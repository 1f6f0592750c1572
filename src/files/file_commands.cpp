#include "files/file_commands.h"

namespace k1804 {

// Not built yet.
void SaveFile(Program&) {}
void SaveAsDialog(Program&) {}
void OpenFileDialog(Program&) {}

}  // namespace k1804
