#pragma once
// What must hold for any bytes given to the k04 reader, checked against a
// reading of our own that shares no code with it. Used by the fuzz target and
// by the replay of its corpus in the test suite.
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "fuzz_checks.h"
#include "machine_oracle.h"
#include "machine/k04_format.h"
#include "main_screen/grid.h"
#include "files/microprogram_file.h"
#include "platform/host.h"

namespace k1804::fuzzing {

constexpr size_t kCellsInMemory = static_cast<size_t>(kAddresses) * kCellsPerWord;

struct ReferenceReading {
  std::vector<int64_t> numbers;
  bool invalid = false;  // a token that is not a whole 32-bit number came next
};

inline bool IsBlankByte(unsigned char c) { return c <= 32 && c != 26; }

// A whole number: optional sign, decimal digits, within 32 bits.
inline bool ReferenceNumber(std::string_view token, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return false;
  while (i + 1 < token.size() && token[i] == '0') ++i;  // leading zeros say nothing
  const std::string_view digits = token.substr(i);
  if (digits.size() > 10) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  const int64_t magnitude = std::strtoll(std::string(digits).c_str(), nullptr, 10);
  value = negative ? -magnitude : magnitude;
  return value >= INT32_MIN && value <= INT32_MAX;
}

// Reads every number up to the end, a character 26 or the first bad token.
inline ReferenceReading ReadReference(std::string_view bytes) {
  ReferenceReading r;
  size_t pos = 0;
  for (;;) {
    while (pos < bytes.size() && IsBlankByte(static_cast<unsigned char>(bytes[pos]))) ++pos;
    if (pos == bytes.size() || bytes[pos] == 26) return r;
    const size_t start = pos;
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) > 32) ++pos;
    int64_t value = 0;
    if (!ReferenceNumber(bytes.substr(start, pos - start), value)) {
      r.invalid = true;
      return r;
    }
    r.numbers.push_back(value);
  }
}

inline int8_t LowEightBits(int64_t n) {
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint64_t>(n) & 0xFF));
}

inline void CheckParseK04(std::string_view bytes) {
  const K04Numbers parsed = ParseK04(bytes);
  const ReferenceReading ref = ReadReference(bytes);
  Require(parsed.numbers.size() <= kCellsInMemory, "ParseK04 keeps at most 512 numbers");
  const size_t expected = std::min(ref.numbers.size(), kCellsInMemory);
  Require(parsed.numbers.size() == expected, "ParseK04 reads as many numbers as there are");
  for (size_t i = 0; i < expected; ++i)
    Require(parsed.numbers[i] == ref.numbers[i], "ParseK04 reads each number's value");
  Require(parsed.invalidNumber == (ref.invalid && ref.numbers.size() < kCellsInMemory),
          "ParseK04 reports a bad token before the 512th number, and only then");
}

// ---- the interactive load, on a file served from memory ----

// A file system of one file whose reading can fail after a number of bytes.
class OneFileSystem : public FileSystem {
 public:
  OneFileSystem(std::string bytes, size_t failAfter)
      : bytes_(std::move(bytes)), budget_(failAfter) {}
  int Open(const std::filesystem::path&, int flags, unsigned, int& fd) override {
    if ((flags & O_ACCMODE) != O_RDONLY) return EROFS;
    fd = 3;
    ++openFiles;
    return 0;
  }
  int Read(int, void* buffer, size_t size, size_t& done) override {
    done = 0;
    if (pos_ >= budget_ && pos_ < bytes_.size()) return EIO;
    done = std::min({size, bytes_.size() - pos_, budget_ - pos_, size_t{777}});
    std::copy_n(bytes_.data() + pos_, done, static_cast<char*>(buffer));
    pos_ += done;
    return 0;
  }
  int Close(int) override {
    --openFiles;
    return 0;
  }
  int FileStat(int, DiskStat& stat) override {
    stat = DiskStat{};
    stat.size = bytes_.size();
    return 0;
  }
  int Stat(const std::filesystem::path&, DiskStat& stat) override { return FileStat(3, stat); }
  int openFiles = 0;

 private:
  std::string bytes_;
  size_t pos_ = 0;
  size_t budget_;
};

// Any key closes the message; counts what was rung.
class AnyKeyHost : public Host {
 public:
  void ShowText(const TextScreen&) override {}
  bool EnterGraphics() override { return false; }
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override {}
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override {
    if (timeout.count() == 0) return;  // polls find nothing: FlushKeyboard ends
    ++waits;
    if (waits > 10) Fail("the load waits for more than its one message");
    keys.PushByte('x');
  }
  void Beep(int, int) override {}
  void Bell() override { ++bells; }
  int waits = 0, bells = 0;
};

// Loads bytes (a read failure after failAfter of them unless it is SIZE_MAX)
// and checks memory, marks, grid and file state against the reference.
inline void CheckLoad(const std::string& bytes, size_t failAfter, int start) {
  AnyKeyHost host;
  Program p(&host);
  auto fs = std::make_shared<OneFileSystem>(bytes, failAfter);
  p.files.dos.SetFileSystem(fs);
  p.files.dos.SetWorkingDirectory("/m");
  p.store.ControlStore[15].fill(1);  // whatever the memory held before goes
  ReadFile file;
  Require(p.files.dos.OpenForReading("X.K04", file) == dos::Ok, "the file opens");
  LoadMicroprogramFile(p, file);
  Require(fs->openFiles == 0, "the load closes its file");

  const bool readFails = failAfter < bytes.size();
  // What was read before a failure: the tokens that ended before it.
  std::string_view seen(bytes);
  if (readFails) {
    seen = seen.substr(0, failAfter);
    while (!seen.empty() && static_cast<unsigned char>(seen.back()) > 32) seen.remove_suffix(1);
  }
  const ReferenceReading ref = ReadReference(seen);
  const size_t count = std::min(ref.numbers.size(), kCellsInMemory);
  const bool failed = (ref.invalid || readFails) && count < kCellsInMemory;
  const size_t addressesRead = failed ? count / kCellsPerWord + 1
                                      : (count + kCellsPerWord - 1) / kCellsPerWord;

  int firstNonZero = -1;
  for (size_t k = 0; k < kCellsInMemory; ++k) {
    const int8_t cell = p.store.ControlStore[k / kCellsPerWord][k % kCellsPerWord];
    const int8_t expected = k < count ? LowEightBits(ref.numbers[k]) : int8_t{0};
    Require(cell == expected, "each cell is the low 8 bits of its number, the rest 0");
    if (cell != 0 && firstNonZero < 0) firstNonZero = static_cast<int>(k / kCellsPerWord);
  }
  for (int a = 0; a < kAddresses; ++a) {
    const bool marked = firstNonZero >= 0 && a >= firstNonZero &&
                        static_cast<size_t>(a) < addressesRead;
    Require(p.store.RowStoredMarks[a] == marked,
            "addresses read from the first non-zero one are marked");
    for (int c = 0; c < kCellsPerWord; ++c) {
      const std::string shown = std::to_string(static_cast<int>(p.store.ControlStore[a][c]));
      const Cell& onScreen = p.console.screen().at(p.editor.GridLeft + CellOffset(c) - 1,
                                                   p.editor.GridTop + a - 1);
      Require(onScreen.character == static_cast<uint8_t>(shown[0]), "the grid shows the memory");
    }
  }
  Require(p.editor.CursorAddress == 0, "the cursor is back on address 0");
  Require(p.store.EditRow == p.store.ControlStore[0], "EditRow holds address 0");
  Require(p.files.FileUnnamed == failed, "a whole read names the microprogram, a failed one not");
  Require(host.bells == (failed ? 1 : 0), "a failure rings its message once, a success nothing");
  Require(p.console.window().Width() == 80 && p.console.window().Height() == 25,
          "the whole screen is the text window again");
  for (const PopupWindow& w : p.windowSlots) Require(!w.IsOpen, "the message window is closed");
  // Whatever the file held, the machine runs it within its bounds.
  CheckRun(p, start, 300);
}

// The fuzz input: a first byte choosing the read failure (high bit) and the
// start address of the run (low four bits), the file after it.
inline void CheckK04Input(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckParseK04(bytes);
  const size_t failAfter = data[0] < 0x80 ? SIZE_MAX : (data[0] & 0x7F) * bytes.size() / 0x80;
  CheckLoad(bytes, failAfter, data[0] & 15);
}

}  // namespace k1804::fuzzing
