/*
 * Loads a microprogram, runs it and turns the machine state into JSON lines. LoadBatchProgram
 * fills the memory, PrepareBatchRun sets the start and RunBatchCycles goes on from there, so they
 * are called in that order on one Simulation; AppendResultLine then reports the outcome. Without a
 * trace stream the cycles run as one batch; with one, each is made singly and its line joins a
 * string that is written out in chunks. LineWriter composes the lines in a stack buffer, and
 * ChangedKeys remembers the last line's values to leave out what stayed the same.
 */
#include "run/batch_run.h"

#include <array>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string_view>
#include <utility>

#include "machine/cycle.h"
#include "machine/k04_format.h"
#include "machine/translated_cycles.h"
#include "run/run_rules.h"

namespace k1804 {
namespace {

// The trace is handed to the stream once at least this many bytes (65536) have gathered, not line
// by line.
constexpr size_t kTraceChunk = 1 << 16;

// Writes one line into a buffer of kMaxLine bytes: every piece has a fixed
// size or a small bound, so the trace is limited by nothing but this.
constexpr size_t kMaxLine = 4096;

// The text of one byte value without a terminating zero: 7 has length 1, 205 has length 3. The
// fourth char is padding that makes the copy in Small a fixed four bytes.
struct SmallDecimal {
  char digits[4];
  uint8_t length;
};

constexpr std::array<SmallDecimal, 256> kSmallDecimals = [] {
  std::array<SmallDecimal, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    SmallDecimal& d = table[v];
    if (v >= 100) d.digits[d.length++] = static_cast<char>('0' + v / 100);
    // The % 10 drops the hundreds: for 105, 105 / 10 is 10 and the digit is 0, giving "105".
    if (v >= 10) d.digits[d.length++] = static_cast<char>('0' + v / 10 % 10);
    d.digits[d.length++] = static_cast<char>('0' + v % 10);
  }
  return table;
}();

// Appends pieces at end_ with no check for room, so the buffer must hold the whole line; the
// callers give kMaxLine bytes.
class LineWriter {
 public:
  explicit LineWriter(char* buffer) : start_(buffer), end_(buffer) {}

  template <size_t N>
  void Text(const char (&text)[N]) {
    // N counts the literal's terminating zero, which must not get into the line.
    std::memcpy(end_, text, N - 1);
    end_ += N - 1;
  }
  void Text(std::string_view text) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
  }
  void Small(uint8_t value) {
    const SmallDecimal& d = kSmallDecimals[value];
    // Copies all four bytes but advances by the length, so up to three bytes after the number are
    // scratch that the next piece overwrites. The buffer needs that much room beyond the text.
    std::memcpy(end_, d.digits, sizeof d.digits);
    end_ += d.length;
  }
  // 24 bytes are enough for any uint64_t, whose longest decimal has 20 digits, so the conversion
  // cannot run out of room.
  void Number(uint64_t value) { end_ = std::to_chars(end_, end_ + 24, value).ptr; }
  template <size_t N>
  void List(const std::array<uint8_t, N>& values) {
    Text("[");
    for (size_t i = 0; i < N; ++i) {
      if (i) Text(", ");
      Small(values[i]);
    }
    Text("]");
  }
  // A view into the caller's buffer, good only as long as that buffer lives.
  std::string_view Written() const { return {start_, static_cast<size_t>(end_ - start_)}; }

 private:
  char* start_;
  char* end_;
};

// The mark names with their quotes.
const std::array<std::string, kPathMarkCount>& QuotedMarkNames() {
  // Built at the first call and kept, so that a traced cycle joins no strings for the names.
  static const auto names = [] {
    std::array<std::string, kPathMarkCount> quoted;
    for (int i = 0; i < kPathMarkCount; ++i)
      quoted[i] = std::string("\"") + kPathMarkNames[i] + "\"";
    return quoted;
  }();
  return names;
}

// ", \"NAME\": " for field I of kStateFields, made at compile time.
template <size_t I>
struct FieldKey {
  static constexpr std::string_view name = kStateFields[I].name;
  static constexpr auto text = [] {
    // The 6 is the three characters before the name (comma, space, quote) and the three after it
    // (quote, colon, space).
    std::array<char, name.size() + 6> t{};
    size_t n = 0;
    for (char c : std::string_view(", \"")) t[n++] = c;
    for (char c : name) t[n++] = c;
    for (char c : std::string_view("\": ")) t[n++] = c;
    return t;
  }();
};

// Lists the names of the marks that are set, in index order; with none set the result is "[]".
void WritePathMarks(LineWriter& w, const PathMarks& marks) {
  w.Text("[");
  const auto& names = QuotedMarkNames();
  bool first = true;
  for (int i = 0; i < kPathMarkCount; ++i) {
    if (!marks[static_cast<PathMark>(i)]) continue;
    if (!first) w.Text(", ");
    first = false;
    w.Text(names[i]);
  }
  w.Text("]");
}

template <size_t I>
void WriteStateField(LineWriter& w, const Simulation& s) {
  constexpr StateField field = kStateFields[I];
  const MachineState& m = s.machine;
  w.Text(std::string_view(FieldKey<I>::text.data(), FieldKey<I>::text.size()));
  // The kind is tested at compile time, so each field's instance holds just its own branch, and
  // field.byte is used for Byte fields alone.
  if constexpr (field.kind == StateFieldKind::Byte) {
    w.Small(m.*(field.byte));
  } else if constexpr (field.kind == StateFieldKind::RegisterFile) {
    w.List(m.RegisterFile);
  } else if constexpr (field.kind == StateFieldKind::StatusLatch) {
    w.Text("{\"Z\": "), w.Small(m.StatusLatch[LatchZ]);
    w.Text(", \"F3\": "), w.Small(m.StatusLatch[LatchF3]);
    w.Text(", \"OVR\": "), w.Small(m.StatusLatch[LatchOVR]);
    w.Text(", \"CY\": "), w.Small(m.StatusLatch[LatchCY]);
    w.Text("}");
  } else if constexpr (field.kind == StateFieldKind::AddressStack) {
    w.List(m.AddressStack);
  } else {
    WritePathMarks(w, s.pathMarks);
  }
}

// The trace lines of --trace=changes: after the first line, which holds every
// key, a line holds "cycle" and the keys whose value differs from that of the
// line before (an array or the latch is one key). The values of the last line
// are kept as they were, and compared as values: only a key that changed is
// formatted.
class ChangedKeys {
 public:
  void Append(std::string& line, uint64_t cycle, unsigned address, const Simulation& s,
              std::string_view head) {
    line += '{';
    line += head;
    char buffer[kMaxLine];
    LineWriter w(buffer);
    w.Text("\"cycle\": "), w.Number(cycle);
    const uint8_t next = s.machine.MicroCounter;
    if (first_ || address != address_)
      w.Text(", \"address\": "), w.Small(static_cast<uint8_t>(address));
    if (first_ || next != next_) w.Text(", \"next\": "), w.Small(next);
    StateKeys(w, s, std::make_index_sequence<kStateFields.size()>());
    w.Text("}\n");
    line += w.Written();
    address_ = address;
    next_ = next;
    // Kept after the line is made: Changed compares with these copies, so saving them earlier
    // would make every field look unchanged.
    machine_ = s.machine;
    marks_ = s.pathMarks;
    first_ = false;
  }

 private:
  template <size_t I>
  bool Changed(const Simulation& s) const {
    constexpr StateField field = kStateFields[I];
    const MachineState& m = s.machine;
    if constexpr (field.kind == StateFieldKind::Byte)
      return m.*(field.byte) != machine_.*(field.byte);
    else if constexpr (field.kind == StateFieldKind::RegisterFile)
      return m.RegisterFile != machine_.RegisterFile;
    else if constexpr (field.kind == StateFieldKind::StatusLatch)
      return m.StatusLatch != machine_.StatusLatch;
    else if constexpr (field.kind == StateFieldKind::AddressStack)
      return m.AddressStack != machine_.AddressStack;
    else
      return s.pathMarks.bits != marks_.bits;
  }
  // Expands to one test per field in the order of kStateFields; on the first line first_
  // short-circuits the comparison and every field is written.
  template <size_t... I>
  void StateKeys(LineWriter& w, const Simulation& s, std::index_sequence<I...>) {
    ((first_ || Changed<I>(s) ? WriteStateField<I>(w, s) : void()), ...);
  }

  bool first_ = true;
  unsigned address_ = 0;
  uint8_t next_ = 0;
  MachineState machine_;
  PathMarks marks_;
};

void WriteStatusLatch(LineWriter& w, const std::array<uint8_t, 4>& latch) {
  w.Text("{\"Z\": "), w.Small(latch[LatchZ]);
  w.Text(", \"F3\": "), w.Small(latch[LatchF3]);
  w.Text(", \"OVR\": "), w.Small(latch[LatchOVR]);
  w.Text(", \"CY\": "), w.Small(latch[LatchCY]);
  w.Text("}");
}

// Every key of the full trace, from "R" to "PathMarks", each preceded by a
// comma. The layout is the common one of JSON Lines tools: ", " between items
// and ": " after keys. Spelt out from K1804_STATE_FIELDS as plain code: this
// runs once per cycle, and a fold over WriteStateField (which --trace=changes
// takes key by key) made the full trace a tenth slower.
void WriteState(LineWriter& w, const Simulation& s) {
  const MachineState& m = s.machine;
// The member name becomes part of the key literal, so the key has a fixed size known to the
// compiler. The second argument of these macros is not used here.
#define K1804_WRITE_BYTE(member, cleared) w.Text(", \"" #member "\": "), w.Small(m.member);
#define K1804_WRITE_REGISTERS(name, cleared) w.Text(", \"" #name "\": "), w.List(m.RegisterFile);
#define K1804_WRITE_LATCH(name, cleared) \
  w.Text(", \"" #name "\": "), WriteStatusLatch(w, m.StatusLatch);
#define K1804_WRITE_STACK(name, cleared) w.Text(", \"" #name "\": "), w.List(m.AddressStack);
#define K1804_WRITE_MARKS(name, cleared) \
  w.Text(", \"" #name "\": "), WritePathMarks(w, s.pathMarks);
  K1804_STATE_FIELDS(K1804_WRITE_BYTE, K1804_WRITE_REGISTERS, K1804_WRITE_LATCH, K1804_WRITE_STACK,
                     K1804_WRITE_MARKS)
#undef K1804_WRITE_BYTE
#undef K1804_WRITE_REGISTERS
#undef K1804_WRITE_LATCH
#undef K1804_WRITE_STACK
#undef K1804_WRITE_MARKS
}

}  // namespace

// An invalid number returns before the reset, leaving the simulation as it was, with cellsRead
// already set.
bool LoadBatchProgram(Simulation& s, std::string_view bytes, size_t& cellsRead) {
  const K04Numbers read = ParseK04(bytes);
  cellsRead = read.numbers.size();
  if (read.invalidNumber) return false;
  ResetWholeMachine(s);
  const size_t count = read.numbers.size();
  // Goes on while an address has at least one number, so a partly filled last word is stored too:
  // kCellsPerWord + 1 numbers reach addresses 0 and 1.
  for (size_t a = 0; a * kCellsPerWord < count; ++a)
    StoreK04Address(s.store.ControlStore, static_cast<int>(a), read.numbers, count);
  // The reset cleared the working row; it now matches address 0 of the loaded memory.
  s.store.EditRow = s.store.ControlStore[0];
  s.pathMarks[MarkNextFromExternal] = true;
  return true;
}

void PrepareBatchRun(Simulation& s, int start) {
  // The switches come first because the data reset in StartRunAfresh copies ExternalAddress into
  // MicroCounter: start 5 sets the bits 0101, and the run begins at row 5.
  SetExternalAddress(s, start);
  StartRunAfresh(s, true);
}

BatchOutcome RunBatchCycles(Simulation& s, uint64_t maxCycles, std::ostream* trace,
                            std::string_view head, TraceLines kind) {
  MachineState& m = s.machine;
  BatchOutcome outcome;
  if (!trace) {
    // Nothing looks at a cycle: the whole run is one batch, of translated rows.
    const CycleRun run = RunTranslatedCycles(m, s.pathMarks, s.store, maxCycles);
    outcome.cycles = run.cycles;
    outcome.finished = run.pastEnd;
    StopRun(s);
    return outcome;
  }
  std::string buffer;
  buffer.reserve(kTraceChunk + 4096);
  ChangedKeys changes;
  for (;;) {
    // Tested before a cycle, so a limit of 0 runs none. When the last allowed cycle also leaves
    // the program, the test at the loop's end has already marked the run finished.
    if (outcome.cycles == maxCycles) break;
    BeginCycle(m, s.pathMarks, s.store);
    // Read between the two halves of the cycle: it is still the row being executed, and after
    // FinishCycle MicroCounter is the next one.
    const unsigned address = m.MicroCounter;
    FinishCycle(m, s.pathMarks);
    ++outcome.cycles;
    if (trace) {
      if (kind == TraceLines::Changes)
        changes.Append(buffer, outcome.cycles, address, s, head);
      else
        AppendTraceLine(buffer, outcome.cycles, address, s, head);
      if (buffer.size() >= kTraceChunk) {
        if (!trace->write(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
          outcome.writeFailed = true;
          return outcome;
        }
        buffer.clear();
      }
    }
    if (m.MicroCounter > s.store.LastUsedAddress) {
      outcome.finished = true;
      break;
    }
  }
  // Writes the lines left over since the last full chunk.
  if (trace && !trace->write(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
    outcome.writeFailed = true;
    return outcome;
  }
  // Comes after the last trace line, which therefore shows the state before the stop. If row 5 is
  // the last used and the run goes on to 6, StopAddress becomes 6 and MicroCounter returns to the
  // start address.
  StopRun(s);
  return outcome;
}

// The head goes straight into the string, so its length does not count against kMaxLine; it must
// bring its own trailing comma and space.
void AppendTraceLine(std::string& line, uint64_t cycle, unsigned address, const Simulation& s,
                     std::string_view head) {
  line += '{';
  line += head;
  char buffer[kMaxLine];
  LineWriter w(buffer);
  w.Text("\"cycle\": "), w.Number(cycle);
  w.Text(", \"address\": "), w.Small(static_cast<uint8_t>(address));
  w.Text(", \"next\": "), w.Small(s.machine.MicroCounter);
  WriteState(w, s);
  w.Text("}\n");
  line += w.Written();
}

// Meant for the state after the stop, where MicroCounter and StopAddress may differ.
void AppendResultLine(std::string& line, const BatchOutcome& outcome, const Simulation& s,
                      std::string_view head) {
  line += '{';
  line += head;
  char buffer[kMaxLine];
  LineWriter w(buffer);
  w.Text("\"result\": ");
  if (outcome.finished)
    w.Text("\"finished\"");
  else
    w.Text("\"limit\"");
  w.Text(", \"cycles\": "), w.Number(outcome.cycles);
  w.Text(", \"MicroCounter\": "), w.Small(s.machine.MicroCounter);
  w.Text(", \"StopAddress\": "), w.Small(s.machine.StopAddress);
  WriteState(w, s);
  w.Text("}\n");
  line += w.Written();
}

}  // namespace k1804
