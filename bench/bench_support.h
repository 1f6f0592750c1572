#pragma once
// What the end-to-end benchmarks share: a scratch directory, the program file
// they run, terminal key sequences, and k1804 as a child process on a
// pseudo-terminal or with its output thrown away.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_programs.h"

namespace k1804::bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
double Milliseconds(Clock::duration d);
double Median(std::vector<double> values);

// Keeps the calling thread on the CPU it runs on now, until destroyed; the
// processes and threads it starts meanwhile inherit that. A figure and its
// reference measured in turns on one CPU see the same neighbours: on a shared
// machine a CPU can be half as fast for seconds at a time.
class PinnedToThisCpu {
 public:
  PinnedToThisCpu();
  ~PinnedToThisCpu();
  PinnedToThisCpu(const PinnedToThisCpu&) = delete;
  PinnedToThisCpu& operator=(const PinnedToThisCpu&) = delete;

 private:
  std::vector<unsigned char> saved_;  // a cpu_set_t
  bool pinned_ = false;
};

// The cycle as the run control and `k1804 run` take it (RunCycles: BeginCycle
// and FinishCycle with the machine in registers) over the looping program for
// the given number of cycles, in one batch; cycles per second.
double BareLoopRate(uint64_t cycles);
// The lean loop of lean_cycle.h over the same program, rows decoded once,
// in one batch: the reference of the cycle's speed.
double LeanLoopRate(uint64_t cycles);
// The same with each cycle's trace line formatted into a buffer that is
// emptied now and then, nothing written: lines per second.
double FormattingRate(uint64_t cycles);

// The terminal the benchmarks pretend to be.
constexpr const char* kTerminalType = "xterm-256color";
constexpr int kTerminalColumns = 80, kTerminalRows = 25;

// A fresh directory under the system's temporary one, removed with its
// contents at the end.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes the rows as a k04 file and returns its path.
std::filesystem::path WriteProgramFile(const std::filesystem::path& directory,
                                       const std::string& name, const std::array<Row, 16>& rows);

// What the terminal sends for a key, from its terminfo entry (the keypad in
// application mode, as the host switches it).
struct TerminalKeys {
  std::string f1, ctrlF1, f6, f7, f10, home, left;
};
const TerminalKeys& Keys();

struct ChildExit {
  int status = -1;
  // ru_maxrss: counts what the parent had resident when it forked, so it is
  // no measure of the child itself (TerminalChild::PeakKiB is).
  long maxRssKiB = 0;
  Clock::time_point at{};
};

// A figure of /proc/PID/status in KiB ("VmHWM:", "VmRSS:"); 0 when not there.
long StatusKiB(pid_t pid, const char* field);

// Runs k1804 with the arguments, its output to /dev/null; returns how it ended.
ChildExit RunQuietly(const std::vector<std::string>& arguments);

// `k1804 run FILE --max-cycles N` (with --trace when asked), timed from the
// start to the exit: cycles per second, or a negative value when it failed.
double RunCommandRate(const std::string& file, uint64_t cycles, bool trace = false);

// k1804 --ui terminal in a child on a pseudo-terminal of 80x25.
class TerminalChild {
 public:
  // `environment`: added to the child's, e.g. {"ESCDELAY=10"}.
  explicit TerminalChild(const std::filesystem::path& workingDirectory,
                         const std::vector<std::string>& environment = {});
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  Clock::time_point started() const { return started_; }
  // Writes the bytes as keys; returns the moment they were written.
  Clock::time_point Type(std::string_view bytes);

  struct Burst {
    size_t bytes = 0;
    Clock::time_point last{};  // when the last byte arrived (the start if none did)
  };
  // Reads what the program writes: waits up to `first` for something to
  // come, then until nothing has come for `quiet`.
  Burst ReadUntilQuiet(std::chrono::milliseconds quiet,
                       std::chrono::milliseconds first = std::chrono::seconds(2));
  // Reads until the text appears in the output; the moment it did.
  std::optional<Clock::time_point> ReadUntil(
      std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Reads to the end of the output and waits for the child to exit.
  ChildExit WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void Resize(int width, int height);
  // The child's peak resident memory so far (VmHWM), and what it has resident
  // now (VmRSS), in KiB.
  long PeakKiB() const;
  long ResidentKiB() const;

 private:
  // Appends what arrives within the timeout; false at the end of the output.
  bool ReadSome(int timeoutMs, Clock::time_point& last);

  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_{};
  std::string pending_;  // output not yet searched past
};

}  // namespace k1804::bench
