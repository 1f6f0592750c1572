#pragma once
// Moving ControlStore to and from a k04 file.
#include <filesystem>
#include <string_view>

#include "program/program.h"

namespace k1804 {

// Writes addresses 0 to LastUsedAddress (FindLastUsedRow has just returned
// true). The old file is replaced only once the new one is wholly on disk.
// false: the failure has been reported as CriticalError.
bool WriteMicroprogramFile(Program& p, std::string_view path);
bool WriteMicroprogramFileAt(Program& p, const std::filesystem::path& nativePath);

// Loads a file that Open has opened: a full reset, then the addresses read,
// marked and drawn. Reports its own failures; after one, the addresses read
// so far stay (the one being read with the cells before the failure, the rest
// 0), drawn and marked like the others, and the cursor is back on address 0.
void LoadMicroprogramFile(Program& p, ReadFile& file);

}  // namespace k1804
