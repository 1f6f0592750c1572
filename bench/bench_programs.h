#pragma once
// Microprograms the benchmarks share, written as fields rather than bits.
#include <array>
#include <cstdint>
#include <memory>

#include "program/program.h"
#include "machine/control_store.h"
#include "row_fields.h"

namespace k1804::bench {

using Row = RowFields;

// Sixteen rows that never run past the end: a counter, a subroutine, shifts,
// conditional jumps, and CONT at 15 back to 0.
inline std::array<Row, 16> LoopingProgram() {
  std::array<Row, 16> rows{};
  rows[0] = {.CA = 2, .ID = 3, .IS = 5, .IF = 0, .A = 1, .B = 1, .D = 1};  // R1 := R1 + 1
  rows[1] = {
      .BR = 8, .CA = 5, .ID = 0, .IS = 1, .IF = 6, .A = 1, .B = 2};  // Q := R1 xor R2, call 8
  rows[2] = {.BR = 4, .CA = 12, .M = 1, .ID = 4, .IS = 1, .IF = 0, .A = 2, .B = 3};
  rows[3] = {.CA = 9, .M = 3, .ID = 6, .IS = 0, .C0 = 1, .IF = 1, .A = 3, .B = 4};
  rows[4] = {.CA = 2, .M = 2, .ID = 5, .IS = 3, .C0 = 1, .IF = 2, .B = 5};
  rows[5] = {.BR = 7, .CA = 15, .ID = 7, .IS = 6, .IF = 3, .B = 6, .D = 9};
  rows[6] = {.CA = 11, .ID = 2, .IS = 4, .IF = 4, .A = 6, .B = 7};
  rows[7] = {.BR = 10, .CA = 1, .ID = 3, .IS = 7, .IF = 7, .B = 8, .D = 5};
  rows[8] = {.CA = 2, .ID = 3, .IS = 1, .IF = 5, .A = 2, .B = 9};
  rows[9] = {.CA = 6, .ID = 1, .IS = 2, .IF = 0};  // return to 2
  rows[10] = {.BR = 12, .CA = 13, .ID = 0, .IS = 1, .IF = 0, .A = 8, .B = 9};
  rows[11] = {.CA = 10, .ID = 1, .IS = 0, .IF = 3};
  rows[12] = {.BR = 14, .CA = 14, .ID = 3, .IS = 5, .IF = 1, .A = 4, .B = 10, .D = 3};
  rows[13] = {.CA = 2, .ID = 1};
  rows[14] = {.BR = 0, .CA = 0, .ID = 3, .IS = 3, .IF = 1, .B = 11};
  rows[15] = {.CA = 2, .ID = 1};
  return rows;
}

// Three rows, the last a jump past the end: finishes after three cycles.
inline std::array<Row, 16> FinishingProgram() {
  std::array<Row, 16> rows{};
  for (Row& r : rows) r = {.CA = 0, .ID = 0};
  rows[0] = {.CA = 2, .ID = 3, .IS = 7, .IF = 0, .B = 1, .D = 6};
  rows[1] = {.CA = 2, .ID = 6, .IS = 1, .IF = 0, .A = 1, .B = 1};
  rows[2] = {.BR = 9, .CA = 1, .ID = 1, .IS = 5, .C0 = 1, .IF = 2, .A = 1, .D = 3};
  return rows;
}

inline void Store(MicroprogramStore& store, const std::array<Row, 16>& rows) {
  for (int a = 0; a < 16; ++a) store.ControlStore[a] = EncodeRow(rows[a]);
  FindLastUsedRow(store);
}

inline std::unique_ptr<Program> Load(const std::array<Row, 16>& rows, Host* host = nullptr) {
  auto p = std::make_unique<Program>(host);
  Store(p->store, rows);
  p->files.FileUnnamed = false;
  return p;
}

}  // namespace k1804::bench
