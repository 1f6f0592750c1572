#pragma once
// Microprograms as readable text: one line per microinstruction with its
// address, its 32 cells in eight groups of four and its fields by name.
//
//   03: 0000 0010 0001 0111 1000 0001 0000 0101  IS="D 0" IF=R+S+C0   C0=1 ID=NOP ...
//
// FormatListing writes such lines; AssembleListing reads them back, and also
// reads lines written by hand: fields by name in any order (omitted ones are
// 0), the cells optional, the address prefix optional, comments after ';' or
// '#'.
#include <string>
#include <string_view>
#include <vector>

#include "machine/control_store.h"

namespace k1804 {

// The names a listing uses for the codes of the tables: jump codes (CA 0-15),
// source pairs (IS 0-7), ALU functions (IF 0-7) and destinations (ID 0-7).
std::string_view JumpCodeName(int ca);
std::string_view SourcePairName(int is);
std::string_view FunctionName(int code);
std::string_view DestinationName(int id);

// The fields of a microinstruction as a listing line names them, in its
// order (IS IF C0 ID M A B D CA BR), each with the cells it is made of.
struct FieldText {
  std::string text;           // e.g. IS="D 0", CA=CONT, M=!2
  FieldLayout cells, second;  // second: width 0 unless the field is split (M)
};
std::vector<FieldText> FieldTexts(const MicroWord& word);

// The comment line that captions the cell groups of the lines below it.
std::string ListingCaption();
// One line, without a line end. Cells other than 0 and 1 appear in the groups
// as "[value]", and the fields made of them as "NAME=!value" (decoded value).
std::string FormatListingLine(int address, const MicroWord& word);
// The caption and the lines of addresses 0 to addressCount - 1, each ended by
// a line feed.
std::string FormatListing(const MemoryWords& memory, int addressCount);

struct ListingError {
  int line = 0;    // 1-based
  int column = 0;  // 1-based
  std::string message;
};

struct AssembledListing {
  MemoryWords memory{};
  int addressCount = 0;  // highest address given + 1; 0 for no microinstruction
  // At most one per line, in line order; the microinstructions past address
  // 15 share one, which gives their number.
  std::vector<ListingError> errors;
};

// Reads a whole listing. Each line that holds a microinstruction fills the
// address of its prefix, or the one after the previous line's.
AssembledListing AssembleListing(std::string_view text);

// "name:line:column: message"
std::string FormatListingError(std::string_view fileName, const ListingError& error);

}  // namespace k1804
