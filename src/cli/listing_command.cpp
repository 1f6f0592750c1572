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
#include <CLI/CLI.hpp>
#include "cli/command_table.h"

namespace k1804 {
namespace {

constexpr int kListingOk = exit_code::kOk;
// Only RunAsm returns this one; RunDis ends with one of the other two.
constexpr int kListingRefused = exit_code::kFailed;  // the listing has errors
constexpr int kListingIoError = exit_code::kError;   // a file could not be read or written

// Names and listing tokens come from the user's files: escaped, so that none
// of them steers the terminal the message is shown on.
std::string DisplayName(const std::string& path) {
  // "-" is the command line's sign for standard input, so messages show a readable word in its
  // place.
  return path == "-" ? "<stdin>" : EscapeFileName(path);
}

}  // namespace

int RunDis(const ListingOptions& options) {
  std::string bytes;
  if (const Result read = ReadWholeInput(options.input, bytes); !read.ok()) {
    std::cerr << "k1804 dis: " << read.message << "\n";
    return kListingIoError;
  }
  // Parsing and formatting both finish before any output is opened, so a bad number leaves an
  // existing output file as it was. Such a file ends with the same code as one that cannot be
  // read.
  const K04Numbers read = ParseK04(bytes);
  if (read.invalidNumber) {
    std::cerr << "k1804 dis: " << DisplayName(options.input) << ": invalid number after "
              << read.numbers.size() << " cells\n";
    return kListingIoError;
  }
  // Zeroed first, so a last word that the file cuts short is completed with zero cells.
  MemoryWords memory{};
  for (size_t i = 0; i < read.numbers.size(); ++i)
    memory[i / kCellsPerWord][i % kCellsPerWord] = static_cast<int8_t>(read.numbers[i]);
  // Rounds up, so that a partly filled last word is still listed. With 32 cells to a word, 33
  // cells give (33 + 31) / 32 = 2 addresses, and no cells give 0.
  const int addressCount = static_cast<int>((read.numbers.size() + kCellsPerWord - 1) /
                                            kCellsPerWord);
  const std::string listing = FormatListing(memory, addressCount);
  if (const Result written = WriteWholeOutput(options.output.empty() ? "-" : options.output,
                                              listing);
      !written.ok()) {
    std::cerr << "k1804 dis: " << written.message << "\n";
    return kListingIoError;
  }
  return kListingOk;
}

namespace {

// The result lands beside the listing: "lab1.txt" becomes "lab1.k04", and a name without an
// extension gains one. Standard input has no name to derive from, so it goes to standard output.
std::string DefaultAsmOutput(const std::string& input) {
  if (input == "-") return "-";
  return std::filesystem::path(input).replace_extension(".k04").string();
}

}  // namespace

// Writes only after the whole listing has assembled without errors; every earlier return leaves
// the output untouched.
int RunAsm(const ListingOptions& options) {
  std::string text;
  if (const Result read = ReadWholeInput(options.input, text); !read.ok()) {
    std::cerr << "k1804 asm: " << read.message << "\n";
    return kListingIoError;
  }
  const std::string output = options.output.empty() ? DefaultAsmOutput(options.input)
                                                    : options.output;
  // A listing itself named "lab1.k04" and given without -o would get its own name as output, and
  // this stops it before anything is written. "-" on either side is a stream, not a file to
  // compare.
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
  // Tested after the loop, so that one run reports all the errors at once.
  if (!assembled.errors.empty()) return kListingRefused;
  // Only a warning: the empty output is still written and the command succeeds.
  if (assembled.addressCount == 0)
    std::cerr << "k1804 asm: " << DisplayName(options.input)
              << ": no microinstruction; the k04 file is empty\n";
  // FormatK04 takes the last address, not the count: 3 addresses pass 2. A count of 0 would pass
  // -1, hence the separate empty string.
  const std::string bytes = assembled.addressCount == 0
                                ? std::string()
                                : FormatK04(assembled.memory, assembled.addressCount - 1);
  if (const Result written = WriteWholeOutput(output, bytes); !written.ok()) {
    std::cerr << "k1804 asm: " << written.message << "\n";
    return kListingIoError;
  }
  return kListingOk;
}

namespace {

CommandEntry::RunFunction AddDisOptions(CLI::App& cmd) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The returned lambda shares ownership, so the options live until the command runs.
  auto options = std::make_shared<ListingOptions>();
  cmd.add_option("file", options->input, "The k04 file ('-' for standard input)")->required();
  cmd.add_option("-o,--output", options->output,
                 "Write the listing here instead of standard output");
  return [options] { return RunDis(*options); };
}

CommandEntry::RunFunction AddAsmOptions(CLI::App& cmd) {
  auto options = std::make_shared<ListingOptions>();
  cmd.add_option("file", options->input, "The listing ('-' for standard input)")->required();
  cmd.add_option("-o,--output", options->output,
                 "The k04 file to write ('-' for standard output; default: the listing's "
                 "name with the extension .k04)");
  // This text is also a key of the Russian help table, so an edit here needs the same edit there,
  // or the footer stays English.
  cmd.footer(
      "Each line holds one microinstruction:\n"
      "  [NN:] [32 cells in groups of four] [NAME=VALUE ...] [; comment]\n"
      "for example\n"
      "  IS=\"D 0\" ID=RB=F B=1 D=5 CA=CONT   ; R1 := 5\n"
      "Fields: IS IF C0 ID M (or M1 M0) A B D CA BR; a field left out is 0. Values are\n"
      "numbers (0b... for binary) or the names that k1804 dis writes, read without\n"
      "regard to case or blanks; a value with a blank needs quotes. A line without NN:\n"
      "takes the address after the previous one. Comments start with ; or #.\n"
      "The names of every field: man k1804 (COMMANDS, asm).");
  return [options] { return RunAsm(*options); };
}

}  // namespace

const CommandEntry kDisCommand{"dis", "List a k04 microprogram, one readable line per address",
                               AddDisOptions};
const CommandEntry kAsmCommand{"asm", "Assemble a listing into a k04 file", AddAsmOptions};

}  // namespace k1804
