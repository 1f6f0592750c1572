#include "files/microprogram_file.h"

#include <algorithm>

#include "main_screen/grid.h"
#include "files/file_checks.h"
#include "machine/k04_format.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"

namespace k1804 {
namespace {

constexpr size_t kMaxNumbers = static_cast<size_t>(kAddresses) * kCellsPerWord;
// The program writes at most 1,536 bytes; a file of more than a megabyte is
// no microprogram, and holding all of it could take every byte of memory.
// Its first megabyte is read as a file that failed there.
constexpr size_t kLargestReadableFile = size_t{1} << 20;

// After a failed read the last token may have been cut short: keep only the
// tokens that ended before the failure.
void DropUnfinishedToken(std::string& bytes) {
  while (!bytes.empty() && static_cast<uint8_t>(bytes.back()) > 32) bytes.pop_back();
}

void StoreAddress(Program& p, int address, const std::vector<int32_t>& numbers, size_t count) {
  MicroprogramStore& store = p.store;
  StoreK04Address(store.ControlStore, address, numbers, count);
  store.EditRow = store.ControlStore[address];
  p.editor.CursorAddress = static_cast<uint8_t>(address);
  if (FindLastUsedRow(store)) store.RowStoredMarks[address] = true;
  DrawCurrentRow(p, false);
}

}  // namespace

bool WriteMicroprogramFile(Program& p, std::string_view path) {
  return WriteMicroprogramFileAt(p, p.files.dos.ResolvePath(path));
}

bool WriteMicroprogramFileAt(Program& p, const std::filesystem::path& nativePath) {
  const std::string bytes = FormatK04(p.store.ControlStore, p.store.LastUsedAddress);
  if (p.files.dos.ReplaceFileContents(nativePath, bytes) != dos::Ok) {
    // A path that leads nowhere (a loop of links, no working directory) is
    // reported as Open reports it; every other failure is critical.
    ReportIoError(p, p.files.dos.LeadsNowhere(nativePath) ? FileErrorKind::PathNotFound
                                                          : FileErrorKind::CriticalError);
    return false;
  }
  return true;
}

void LoadMicroprogramFile(Program& p, ReadFile& file) {
  ResetMachine(p, true);
  ShowStatusPanels(p);
  DrawEmptyGrid(p);

  std::string bytes;
  const int readCode = file.ReadAll(bytes, kLargestReadableFile);
  if (readCode != dos::Ok) DropUnfinishedToken(bytes);
  const K04Numbers parsed = ParseK04(bytes);
  const size_t count = std::min(parsed.numbers.size(), kMaxNumbers);
  // A file of more than 16 addresses is read up to address 15; what follows
  // is ignored, a bad token there included.
  const bool failed = (parsed.invalidNumber || readCode != dos::Ok) && count < kMaxNumbers;
  const size_t addresses = failed ? count / kCellsPerWord + 1
                                  : (count + kCellsPerWord - 1) / kCellsPerWord;
  for (size_t a = 0; a < addresses; ++a)
    StoreAddress(p, static_cast<int>(a), parsed.numbers, count);
  file.Close();  // read only: a failed close loses nothing

  p.editor.CursorAddress = 0;
  p.store.EditRow = p.store.ControlStore[0];
  DrawCurrentRow(p, true);
  if (failed) {
    ReportIoError(
        p, parsed.invalidNumber ? FileErrorKind::InvalidNumber : FileErrorKind::UnknownError);
    return;
  }
  p.files.FileUnnamed = false;
  p.pathMarks[MarkNextFromExternal] = true;
}

}  // namespace k1804
