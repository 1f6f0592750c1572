#pragma once
// A microinstruction written by its fields instead of its 32 cells, for the
// tests and the benchmarks. Left out: CA is CONT (on to the next row), ID is 1
// (Y = F, nothing stored), every other field 0.
#include <cstdint>

#include "machine/microinstruction.h"

namespace k1804 {

struct RowFields {
  int BR = 0, CA = 2, M = 0, ID = 1, IS = 0, C0 = 0, IF = 0, A = 0, B = 0, D = 0;
};

inline MicroWord EncodeRow(const RowFields& f) {
  MicroWord w{};
  EncodeField(w, FieldBR, f.BR);
  EncodeField(w, FieldCA, f.CA);
  EncodeField(w, FieldM1, f.M >> 1);
  EncodeField(w, FieldID, f.ID);
  EncodeField(w, FieldM0, f.M);
  EncodeField(w, FieldIS, f.IS);
  w[FieldC0.first] = static_cast<int8_t>(f.C0);  // as it stands: a cell of 2 comes from files
  EncodeField(w, FieldIF, f.IF);
  EncodeField(w, FieldA, f.A);
  EncodeField(w, FieldB, f.B);
  EncodeField(w, FieldD, f.D);
  return w;
}

}  // namespace k1804
