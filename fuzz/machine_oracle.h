#pragma once
// What must hold for the simulated machine after any cycle of any
// microprogram (cells other than 0 and 1 included), and for the JSON lines
// that `k1804 run` makes of it.
#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <string>

#include "program/program.h"
#include "fuzz_checks.h"
#include "run/batch_run.h"
#include "machine/cycle.h"
#include "machine/translated_cycles.h"

namespace k1804::fuzzing {

inline bool IsBit(uint8_t v) { return v <= 1; }

inline void CheckMachineState(const MachineState& m) {
  Require(m.MicroCounter <= 15, "MicroCounter 0-15");
  const uint8_t sp = m.StackPointer;
  Require(sp <= 4 || sp == 255, "StackPointer one of 3, 2, 1, 0, 255, 4");
  // A call at address 15 pushes 16, which becomes 0 when it is used.
  for (uint8_t a : m.AddressStack) Require(a <= 16, "the stack holds return addresses");
  Require(m.ExternalAddress <= 15 && m.RunStartAddress <= 15, "start addresses 0-15");
  for (uint8_t r : m.RegisterFile) Require(r <= 15, "registers hold 4 bits");
  Require(m.Q <= 15 && m.Y <= 15 && m.YLatch <= 15 && m.F <= 15, "Q, Y, F hold 4 bits");
  Require(m.APort <= 15 && m.BPort <= 15, "the ports hold 4 bits");
  Require(IsBit(m.CY) && IsBit(m.Z) && IsBit(m.F3), "flags are bits");
  // OVR is CY xor the carry into bit 3, which counts C0 with its value: a C0
  // cell of -1 (255, from a file) carries up to 33 into bit 3.
  Require(IsBit(m.OVR) || (m.C0 > 1 && m.OVR <= 33), "OVR is a bit unless C0 is not");
  Require(IsBit(m.StatusLatch[LatchZ]) && IsBit(m.StatusLatch[LatchF3]) &&
              IsBit(m.StatusLatch[LatchCY]) && m.StatusLatch[LatchOVR] <= 33,
          "the latch holds the flags");
  Require(IsBit(m.PR0) && IsBit(m.PR3) && IsBit(m.PQ0) && IsBit(m.PQ3), "shift lines are bits");
}

template <size_t N>
bool SameList(const nlohmann::json& list, const std::array<uint8_t, N>& values) {
  if (!list.is_array() || list.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!list[i].is_number_integer() || list[i].get<int>() != values[i]) return false;
  return true;
}

// The trace line as `k1804 run --trace` prints it: JSON holding every field
// of kStateFields as the machine and the marks hold it.
inline void CheckTraceLine(const std::string& line, const MachineState& m, const PathMarks& marks) {
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  Require(!j.is_discarded() && j.is_object(), "a trace line is a JSON object");
  Require(j.contains("next") && j["next"] == m.MicroCounter, "next in the trace is MicroCounter");
  for (const StateField& field : kStateFields) {
    const std::string key(field.name);
    Require(j.contains(key), "the trace has every field of the state");
    const nlohmann::json& v = j[key];
    switch (field.kind) {
      case StateFieldKind::Byte:
        Require(v.is_number_integer() && v.get<int>() == m.*(field.byte), "a number of the trace");
        break;
      case StateFieldKind::RegisterFile:
        Require(SameList(v, m.RegisterFile), "R in the trace is the register file");
        break;
      case StateFieldKind::AddressStack:
        Require(SameList(v, m.AddressStack), "the five stack slots");
        break;
      case StateFieldKind::StatusLatch:
        Require(v.is_object() && v.size() == 4 && v["Z"] == m.StatusLatch[LatchZ] &&
                    v["F3"] == m.StatusLatch[LatchF3] && v["OVR"] == m.StatusLatch[LatchOVR] &&
                    v["CY"] == m.StatusLatch[LatchCY],
                "the status latch in the trace");
        break;
      case StateFieldKind::PathMarks: {
        nlohmann::json names = nlohmann::json::array();
        for (int i = 0; i < kPathMarkCount; ++i)
          if (marks[static_cast<PathMark>(i)]) names.push_back(kPathMarkNames[i]);
        Require(v == names, "PathMarks names the marks set, in table order");
        break;
      }
    }
  }
}

// The translated cycles against the plain ones from the state p holds, in
// batches of sizes that cross every kind of edge: the same cycles, the same
// state byte for byte, the same marks and working row after each.
inline void CheckTranslatedCycles(const Program& p, int cycles) {
  struct Copy {
    MachineState machine;
    PathMarks marks;
    MicroprogramStore store;
  };
  Copy plain{p.machine, p.pathMarks, p.store}, translated = plain;
  constexpr uint64_t kBatches[] = {1, 2, 3, 16, 17, 250};
  uint64_t done = 0;
  for (size_t b = 0; done < static_cast<uint64_t>(cycles); b = (b + 1) % std::size(kBatches)) {
    const CycleRun r = RunCycles(plain.machine, plain.marks, plain.store, kBatches[b]);
    const CycleRun t = RunTranslatedCycles(translated.machine, translated.marks, translated.store,
                                           kBatches[b]);
    Require(r.cycles == t.cycles && r.pastEnd == t.pastEnd && r.lastAddress == t.lastAddress,
            "translated cycles run as many cycles as the plain ones and stop alike");
    Require(std::memcmp(&plain.machine, &translated.machine, sizeof(MachineState)) == 0,
            "translated cycles leave the state the plain ones leave");
    Require(plain.marks.bits == translated.marks.bits &&
                plain.store.EditRow == translated.store.EditRow,
            "translated cycles leave the marks and the working row the plain ones leave");
    if (r.pastEnd || r.cycles == 0) break;
    done += r.cycles;
  }
}

// Runs the microprogram in p's memory for up to cycles cycles the way
// `k1804 run` does, checking the machine and the trace after each one, and
// the translated cycles against the plain ones on the same run.
inline void CheckRun(Program& p, int start, int cycles) {
  if (!FindLastUsedRow(p.store)) return;
  PrepareBatchRun(p, start);
  CheckTranslatedCycles(p, cycles);
  MachineState& m = p.machine;
  std::string line;
  for (int c = 1; c <= cycles; ++c) {
    BeginCycle(m, p.pathMarks, p.store);
    const unsigned address = m.MicroCounter;
    FinishCycle(m, p.pathMarks);
    CheckMachineState(m);
    const bool last = m.MicroCounter > p.store.LastUsedAddress || c == cycles;
    if (c <= 8 || c % 64 == 0 || last) {  // reading JSON costs more than the cycle
      line.clear();
      AppendTraceLine(line, static_cast<uint64_t>(c), address, p);
      Require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1,
              "one trace line per cycle");
      CheckTraceLine(line, m, p.pathMarks);
    }
    if (last) break;
  }
  line.clear();
  AppendResultLine(line, BatchOutcome{}, p);
  const nlohmann::json result = nlohmann::json::parse(line, nullptr, false);
  Require(!result.is_discarded() && result.contains("result"), "the result line is JSON");
}

}  // namespace k1804::fuzzing
