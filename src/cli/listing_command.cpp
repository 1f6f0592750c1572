// k1804 dis: a k04 file as a listing; k1804 asm: a listing as a k04 file.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/whole_files.h"
#include "machine/k04_format.h"
#include "listing/listing.h"

namespace k1804 {
namespace {

constexpr int kListingOk = exit_code::kOk;
constexpr int kListingRefused = exit_code::kFailed;  // the listing has errors
constexpr int kListingIoError = exit_code::kError;   // a file could not be read or written

// Names and listing tokens come from the user's files: escaped, so that none
// of them steers the terminal the message is shown on.
std::string DisplayName(const std::string& path) {
  return path == "-" ? "<stdin>" : EscapeFileName(path);
}

}  // namespace

int RunDis(const ListingOptions& options) {
  std::string bytes, error;
  if (!ReadWholeInput(options.input, bytes, error)) {
    std::cerr << "k1804 dis: " << error << "\n";
    return kListingIoError;
  }
  const K04Numbers read = ParseK04(bytes);
  if (read.invalidNumber) {
    std::cerr << "k1804 dis: " << DisplayName(options.input) << ": invalid number after "
              << read.numbers.size() << " cells\n";
    return kListingIoError;
  }
  MemoryWords memory{};
  for (size_t i = 0; i < read.numbers.size(); ++i)
    memory[i / kCellsPerWord][i % kCellsPerWord] = static_cast<int8_t>(read.numbers[i]);
  const int addressCount = static_cast<int>((read.numbers.size() + kCellsPerWord - 1) /
                                            kCellsPerWord);
  const std::string listing = FormatListing(memory, addressCount);
  if (!WriteWholeOutput(options.output.empty() ? "-" : options.output, listing, error)) {
    std::cerr << "k1804 dis: " << error << "\n";
    return kListingIoError;
  }
  return kListingOk;
}

namespace {

std::string DefaultAsmOutput(const std::string& input) {
  if (input == "-") return "-";
  return std::filesystem::path(input).replace_extension(".k04").string();
}

}  // namespace

int RunAsm(const ListingOptions& options) {
  std::string text, error;
  if (!ReadWholeInput(options.input, text, error)) {
    std::cerr << "k1804 asm: " << error << "\n";
    return kListingIoError;
  }
  const std::string output = options.output.empty() ? DefaultAsmOutput(options.input)
                                                    : options.output;
  if (output != "-" && options.input != "-" && SameFile(output, options.input)) {
    std::cerr << "k1804 asm: the output would replace the listing " << DisplayName(options.input)
              << "; name another with -o\n";
    return kListingRefused;
  }
  const AssembledListing assembled = AssembleListing(text);
  for (const ListingError& e : assembled.errors)
    std::cerr << FormatListingError(DisplayName(options.input),
                                    {e.line, e.column, EscapeFileName(e.message)})
              << "\n";
  if (!assembled.errors.empty()) return kListingRefused;
  if (assembled.addressCount == 0)
    std::cerr << "k1804 asm: " << DisplayName(options.input)
              << ": no microinstruction; the k04 file is empty\n";
  const std::string bytes = assembled.addressCount == 0
                                ? std::string()
                                : FormatK04(assembled.memory, assembled.addressCount - 1);
  if (!WriteWholeOutput(output, bytes, error)) {
    std::cerr << "k1804 asm: " << error << "\n";
    return kListingIoError;
  }
  return kListingOk;
}

}  // namespace k1804
