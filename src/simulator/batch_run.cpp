/*
 * Runs a microprogram from a file without a screen and reports the outcome as JSON Lines. The
 * file's numbers fill ControlStore, the last used row is found, the machine is set to the start
 * address, and cycles follow until the counter passes that row or the limit is reached. The last
 * used row has to be known before the cycles begin, because the end test depends on it. Trace
 * lines, when wanted, and the closing result line go to the same output and share the code that
 * writes the machine state; errors go to the other stream.
 */
#include "simulator/batch_run.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

#include "files/k04_format.h"
#include "simulator/cycle.h"
#include "simulator/reset.h"
#include "simulator/run_control.h"

namespace k1804 {
namespace {

// Trace text is gathered up to this size, 65536 bytes, before it is written, so that a long run
// does not call the stream for each cycle.
constexpr size_t kTraceChunk = 1 << 16;

bool ReadWholeFile(const std::string& file, std::string& bytes, std::string& error) {
  std::error_code ec;
  // On some systems a directory opens like a file and fails only when read, so it is ruled out
  // first. A missing file gives false here and is reported by the open below.
  if (std::filesystem::is_directory(file, ec)) {
    error = file + ": is a directory";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = file + ": read error";
    return false;
  }
  return true;
}

void AppendNumber(std::string& s, uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion always fits and its error code can
  // be ignored.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  s.append(digits, end);
}

// , "key": value
void AppendField(std::string& s, const char* key, uint64_t value) {
  s += ", \"";
  s += key;
  s += "\": ";
  AppendNumber(s, value);
}

// Values 1, 0, 15 under key R become , "R": [1, 0, 15] with the leading comma, so some field must
// already stand before it.
template <size_t N>
void AppendArray(std::string& s, const char* key, const std::array<uint8_t, N>& values) {
  s += ", \"";
  s += key;
  s += "\": [";
  for (size_t i = 0; i < N; ++i) {
    if (i) s += ", ";
    AppendNumber(s, values[i]);
  }
  s += ']';
}

// Every key from "R" to "PathMarks", each preceded by a comma. The layout is
// the common one of JSON Lines tools: ", " between items and ": " after keys.
void AppendState(std::string& s, const Program& p) {
  const MachineState& m = p.machine;
  AppendArray(s, "R", m.RegisterFile);
  AppendField(s, "Q", m.Q);
  AppendField(s, "Y", m.Y);
  AppendField(s, "YLatch", m.YLatch);
  AppendField(s, "F", m.F);
  AppendField(s, "WriteBackValue", m.WriteBackValue);
  AppendField(s, "APort", m.APort);
  AppendField(s, "BPort", m.BPort);
  AppendField(s, "OperandR", m.OperandR);
  AppendField(s, "OperandS", m.OperandS);
  AppendField(s, "A", m.A);
  AppendField(s, "B", m.B);
  AppendField(s, "D", m.D);
  AppendField(s, "IS", m.IS);
  AppendField(s, "IF", m.IF);
  AppendField(s, "ID", m.ID);
  AppendField(s, "M", m.M);
  AppendField(s, "C0", m.C0);
  AppendField(s, "BR", m.BR);
  AppendField(s, "CA", m.CA);
  AppendField(s, "CY", m.CY);
  AppendField(s, "OVR", m.OVR);
  AppendField(s, "F3", m.F3);
  AppendField(s, "Z", m.Z);
  s += ", \"StatusLatch\": {\"Z\": ";
  AppendNumber(s, m.StatusLatch[LatchZ]);
  s += ", \"F3\": ";
  AppendNumber(s, m.StatusLatch[LatchF3]);
  s += ", \"OVR\": ";
  AppendNumber(s, m.StatusLatch[LatchOVR]);
  s += ", \"CY\": ";
  AppendNumber(s, m.StatusLatch[LatchCY]);
  s += '}';
  AppendField(s, "PR0", m.PR0);
  AppendField(s, "PR3", m.PR3);
  AppendField(s, "PQ0", m.PQ0);
  AppendField(s, "PQ3", m.PQ3);
  AppendField(s, "StackPointer", m.StackPointer);
  AppendArray(s, "AddressStack", m.AddressStack);
  s += ", \"PathMarks\": [";
  // The index cannot tell where a comma belongs, as it does in AppendArray, because the leading
  // marks may be unset and skipped.
  bool first = true;
  for (int i = 0; i < kPathMarkCount; ++i) {
    if (!p.pathMarks.set[i]) continue;
    if (!first) s += ", ";
    first = false;
    s += '"';
    s += kPathMarkNames[i];
    s += '"';
  }
  s += ']';
}

}  // namespace

// The program is changed only after the file has been read and parsed, so on failure p stays as it
// was and error holds the message.
bool LoadBatchProgram(Program& p, const std::string& file, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes, error)) return false;
  const K04Numbers read = ParseK04(bytes);
  if (read.invalidNumber) {
    error = file + ": invalid number";
    return false;
  }
  ResetMachine(p, true);
  // Numbers fill the rows in order: number 37 goes to row 1, cell 5. There is room for 16 * 32 =
  // 512. Only the low byte counts, taken as signed, so 255 is stored as -1 and 256 as 0.
  for (size_t i = 0; i < read.numbers.size(); ++i)
    p.store.ControlStore[i / kCellsPerWord][i % kCellsPerWord] =
        static_cast<int8_t>(static_cast<uint8_t>(read.numbers[i] & 0xFF));
  p.store.EditRow = p.store.ControlStore[0];
  p.files.FileUnnamed = false;
  p.pathMarks[MarkNextFromExternal] = true;
  return true;
}

void PrepareBatchRun(Program& p, int start) {
  MachineState& m = p.machine;
  // The switches take the low four bits of start, highest first: 6 gives 0, 1, 1, 0, and 16 would
  // give address 0. SelectNextAddress rebuilds ExternalAddress from these switches in each cycle,
  // so setting the address alone would not last.
  for (int i = 0; i < 4; ++i) m.ExternalAddressBits[i] = static_cast<uint8_t>((start >> (3 - i)) & 1);
  const auto& bits = m.ExternalAddressBits;
  m.ExternalAddress = static_cast<uint8_t>(8 * bits[0] + 4 * bits[1] + 2 * bits[2] + bits[3]);
  if (!m.RunStarted) m.MicroCounter = m.ExternalAddress;
  // The fresh start of F6, without the wait for the key.
  ResetMachine(p, false);
  m.EditedSinceStart = false;
  m.RunStarted = true;
  m.RunStartAddress = m.ExternalAddress;
}

BatchOutcome RunBatchCycles(Program& p, uint64_t maxCycles, std::ostream* trace) {
  MachineState& m = p.machine;
  BatchOutcome outcome;
  std::string buffer;
  if (trace) buffer.reserve(kTraceChunk + 4096);
  for (;;) {
    // Tested before a cycle begins, so the limit is not overrun.
    if (outcome.cycles == maxCycles) break;
    BeginCycle(m, p.pathMarks, p.store);
    // Read between the two halves of the cycle: BeginCycle leaves the counter at the row it
    // fetched, and FinishCycle replaces it with the next address.
    const unsigned address = m.MicroCounter;
    FinishCycle(m, p.pathMarks);
    ++outcome.cycles;
    if (trace) {
      AppendTraceLine(buffer, outcome.cycles, address, p);
      if (buffer.size() >= kTraceChunk) {
        trace->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
      }
    }
    // With LastUsedAddress 5, a next address of 6 ends the run. When row 15 is in use the counter
    // cannot pass it, since SelectNextAddress turns 16 into 0, and such a run goes on to the
    // limit.
    if (m.MicroCounter > p.store.LastUsedAddress || m.RunMode != RunModeKind::Automatic) {
      outcome.finished = m.MicroCounter > p.store.LastUsedAddress;
      break;
    }
  }
  // Writes what is left below the chunk size, so that the trace is complete before the result line
  // follows.
  if (trace) trace->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  m.StopAddress = m.MicroCounter;
  ShowRunStatus(p);
  return outcome;
}

// Meant for after FinishCycle: address is the row just executed, while the counter already holds
// the next one.
void AppendTraceLine(std::string& line, uint64_t cycle, unsigned address, const Program& p) {
  line += "{\"cycle\": ";
  AppendNumber(line, cycle);
  AppendField(line, "address", address);
  AppendField(line, "next", p.machine.MicroCounter);
  AppendState(line, p);
  line += "}\n";
}

void AppendResultLine(std::string& line, const BatchOutcome& outcome, const Program& p) {
  line += "{\"result\": ";
  line += outcome.finished ? "\"finished\"" : "\"limit\"";
  AppendField(line, "cycles", outcome.cycles);
  AppendField(line, "MicroCounter", p.machine.MicroCounter);
  AppendField(line, "StopAddress", p.machine.StopAddress);
  AppendState(line, p);
  line += "}\n";
}

int RunBatch(const BatchRunOptions& options, std::ostream& out, std::ostream& err) {
  auto program = std::make_unique<Program>();
  Program& p = *program;
  std::string error;
  if (!LoadBatchProgram(p, options.file, error)) {
    err << "k1804 run: " << error << "\n";
    return kBatchReadError;
  }
  // Also sets LastUsedAddress for the end test in RunBatchCycles.
  if (!FindLastUsedRow(p.store)) {
    err << "empty microprogram\n";
    return kBatchEmptyProgram;
  }
  PrepareBatchRun(p, options.start);
  const BatchOutcome outcome = RunBatchCycles(p, options.maxCycles, options.trace ? &out : nullptr);
  std::string line;
  AppendResultLine(line, outcome, p);
  out << line;
  out.flush();
  return kBatchOk;
}

}  // namespace k1804
