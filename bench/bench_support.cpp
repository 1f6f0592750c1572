/*
 * Times simulator loops inside this process and runs the k1804 binary as a child, either with its
 * output discarded or on a pseudo-terminal. Both kinds of child get their environment from
 * ChildEnvironment and are collected by Reap, which notes the moment of exit that RunCommandRate
 * divides by. For a terminal child, Type sends keys and the reading methods all go through
 * ReadSome, which gathers output in pending_. They share that buffer, so what one of them discards
 * or searches past is gone for the next.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <curses.h>
#include <term.h>  // defines macros such as "columns" and "lines"
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "lean_cycle.h"
#include "machine/cycle.h"
#include "machine/k04_format.h"
#include "run/batch_run.h"

extern char** environ;

namespace k1804::bench {
namespace {

// The environment of a child: the caller's, as a plain terminal of our type
// without a display, so that neither a window nor an image protocol is chosen.
std::vector<std::string> ChildEnvironment() {
  // The equals sign is part of each prefix, so TERM= drops TERM but leaves TERMINFO alone, and
  // TERM_PROGRAM needs an entry of its own.
  static const char* const dropped[] = {
      "TERM=",    "COLORTERM=", "DISPLAY=",         "WAYLAND_DISPLAY=", "LINES=",
      "COLUMNS=", "TMUX=",      "KITTY_WINDOW_ID=", "TERM_PROGRAM=",    "ESCDELAY="};
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view e(*entry);
    if (std::none_of(std::begin(dropped), std::end(dropped),
                     [&](const char* d) { return e.starts_with(d); }))
      env.emplace_back(e);
  }
  env.emplace_back(std::string("TERM=") + kTerminalType);
  return env;
}

// The result points into the given strings, which must stay alive and unchanged while it is used.
// The null at the end is what exec and spawn take as the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// tigetstr answers null for an absent capability and -1 for a name that is not a string
// capability; both become an empty string here.
std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// A signal can interrupt the wait, so it is repeated. If it fails for another reason the status
// stays -1, which WIFEXITED does not count as a normal exit.
ChildExit Reap(pid_t pid) {
  ChildExit exit;
  rusage usage{};
  while (wait4(pid, &exit.status, 0, &usage) < 0 && errno == EINTR) {
  }
  exit.at = Clock::now();
  exit.maxRssKiB = usage.ru_maxrss;
  return exit;
}

}  // namespace

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, so the caller's order is kept. For 4, 1, 3, 2 the sorted middle pair is 2
// and 3, giving 2.5; for three values it is the one at index 1. No values give 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

PinnedToThisCpu::PinnedToThisCpu() : saved_(sizeof(cpu_set_t)) {
  auto* saved = reinterpret_cast<cpu_set_t*>(saved_.data());
  const int cpu = sched_getcpu();
  // The old mask must be read before it is replaced. If this fails, pinned_ stays false and the
  // destructor changes nothing.
  if (cpu < 0 || sched_getaffinity(0, sizeof(cpu_set_t), saved) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
}

PinnedToThisCpu::~PinnedToThisCpu() {
  if (pinned_) sched_setaffinity(0, sizeof(cpu_set_t), reinterpret_cast<cpu_set_t*>(saved_.data()));
}

double BareLoopRate(uint64_t cycles) {
  auto p = Load(LoopingProgram());
  const Clock::time_point start = Clock::now();
  RunCycles(p->machine, p->pathMarks, p->store, cycles);
  const double seconds = Seconds(Clock::now() - start);
  // Emits no instructions, but tells the compiler that the registers and memory are read here, so
  // it cannot drop the cycles as having no effect.
  asm volatile("" : : "r"(p->machine.RegisterFile.data()) : "memory");
  return double(cycles) / seconds;
}

double LeanLoopRate(uint64_t cycles) {
  // Decoded before the clock starts, so the rate covers the loop alone.
  const auto rows = Predecode(LoopingProgram());
  LeanMachine m;
  const Clock::time_point start = Clock::now();
  LeanRun(m, rows, cycles);
  return double(cycles) / Seconds(Clock::now() - start);
}

double FormattingRate(uint64_t cycles) {
  auto p = Load(LoopingProgram());
  std::string buffer;
  buffer.reserve(1 << 17);
  size_t bytes = 0;
  const Clock::time_point start = Clock::now();
  for (uint64_t cycle = 1; cycle <= cycles; ++cycle) {
    BeginCycle(p->machine, p->pathMarks, p->store);
    // Taken between the two halves of the cycle, so the trace line gets the counter as it stood
    // before FinishCycle.
    const unsigned address = p->machine.MicroCounter;
    FinishCycle(p->machine, p->pathMarks);
    AppendTraceLine(buffer, cycle, address, *p);
    // Emptied past 64 KiB while 128 KiB are reserved, so a line shorter than the other half never
    // makes the buffer grow during the timing.
    if (buffer.size() > (1 << 16)) {
      bytes += buffer.size();
      buffer.clear();
    }
  }
  const double seconds = Seconds(Clock::now() - start);
  asm volatile("" : : "r"(buffer.data()), "r"(bytes) : "memory");
  return double(cycles) / seconds;
}

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  // The process number and a random number keep benchmarks running at the same time out of each
  // other's directory.
  path_ = std::filesystem::temp_directory_path() /
          ("k1804-bench-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path WriteProgramFile(const std::filesystem::path& directory,
                                       const std::string& name, const std::array<Row, 16>& rows) {
  MicroprogramStore store;
  Store(store, rows);
  const std::filesystem::path file = directory / name;
  std::ofstream out(file, std::ios::binary);
  out << FormatK04(store.ControlStore, store.LastUsedAddress);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

const TerminalKeys& Keys() {
  static const TerminalKeys keys = [] {
    // setupterm replaces the current terminal of the whole process, so the previous one is kept
    // and put back below.
    TERMINAL* saved = cur_term;
    int error = 0;
    // Given a place for the error, setupterm returns on failure; with a null pointer it would
    // print a message and exit the process.
    if (setupterm(kTerminalType, -1, &error) != OK)
      throw std::runtime_error(std::string("no terminfo entry for ") + kTerminalType);
    // The order is that of the fields of TerminalKeys. With twelve function keys, 25 is Ctrl+F1,
    // after 12 plain and 12 shifted ones. The strings are copied here because del_curterm frees
    // the entry they come from.
    TerminalKeys k{TerminfoString("kf1"),  TerminfoString("kf25"), TerminfoString("kf6"),
                   TerminfoString("kf7"),  TerminfoString("kf10"), TerminfoString("khome"),
                   TerminfoString("kcub1")};
    del_curterm(cur_term);
    set_curterm(saved);
    return k;
  }();
  return keys;
}

ChildExit RunQuietly(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {K1804_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = ChildEnvironment();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns the error number rather than setting errno. The temporary pointer lists
  // live until the call is over.
  const int failed = posix_spawn(&pid, K1804_BINARY, &actions, nullptr, Pointers(argv).data(),
                                 Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error(std::string("cannot start k1804: ") + std::strerror(failed));
  return Reap(pid);
}

// Divides the cycles asked for, not those counted, so the program must not finish before the
// limit. 100,000,000 cycles in 2 seconds give 50,000,000, process start included.
double RunCommandRate(const std::string& file, uint64_t cycles, bool trace) {
  std::vector<std::string> arguments = {"run", file, "--max-cycles", std::to_string(cycles)};
  if (trace) arguments.push_back("--trace");
  const Clock::time_point start = Clock::now();
  const ChildExit exit = RunQuietly(arguments);
  if (!WIFEXITED(exit.status) || WEXITSTATUS(exit.status) != 0) return -1;
  return double(cycles) / Seconds(exit.at - start);
}

TerminalChild::TerminalChild(const std::filesystem::path& workingDirectory,
                             const std::vector<std::string>& environment) {
  std::vector<std::string> env = ChildEnvironment();
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<std::string> argv = {K1804_BINARY, "--ui", "terminal"};
  // Everything the child needs is built before the fork, leaving it only chdir, execve and _exit
  // to call.
  std::vector<char*> envp = Pointers(env), args = Pointers(argv);
  const std::string directory = workingDirectory.string();
  winsize size{};
  size.ws_col = kTerminalColumns;
  size.ws_row = kTerminalRows;
  started_ = Clock::now();
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    execve(K1804_BINARY, args.data(), envp.data());
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
  }
}

TerminalChild::~TerminalChild() {
  // After WaitForExit pid_ is -1 and there is nothing left to kill. Otherwise the child is also
  // reaped, so that no zombie remains.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(pid_);
  }
  if (master_ >= 0) close(master_);
}

// A write may take only part of the bytes, so the rest is sent in further rounds; the time
// returned follows the last one.
Clock::time_point TerminalChild::Type(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot type into the terminal");
    done += static_cast<size_t>(n);
  }
  return Clock::now();
}

// A timeout or an interruption also returns true, with nothing appended and the time in last
// untouched, so callers tell them from data by the size of pending_.
bool TerminalChild::ReadSome(int timeoutMs, Clock::time_point& last) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = poll(&fd, 1, timeoutMs);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[1 << 16];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;  // EIO: the child has closed its side
  last = Clock::now();
  pending_.append(buffer, static_cast<size_t>(n));
  return true;
}

// With first at 2000 ms and quiet at 50 ms, output at 300 and 320 ms ends the wait at about 370
// ms, but last says 320, so the silence is not counted. Output left from before is dropped first.
TerminalChild::Burst TerminalChild::ReadUntilQuiet(std::chrono::milliseconds quiet,
                                                   std::chrono::milliseconds first) {
  Burst burst;
  burst.last = Clock::now();
  pending_.clear();
  int timeoutMs = static_cast<int>(first.count());
  for (;;) {
    const size_t before = pending_.size();
    if (!ReadSome(timeoutMs, burst.last) || pending_.size() == before) break;
    timeoutMs = static_cast<int>(quiet.count());
  }
  burst.bytes = pending_.size();
  pending_.clear();
  return burst;
}

std::optional<Clock::time_point> TerminalChild::ReadUntil(std::string_view text,
                                                          std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  Clock::time_point last{};
  for (;;) {
    const size_t found = pending_.find(text);
    if (found != std::string::npos) {
      // Removes the match too, so the next search for the same text finds a later occurrence.
      pending_.erase(0, found + text.size());
      return last;
    }
    // Keep only a tail that may hold the start of the text.
    if (pending_.size() > text.size()) pending_.erase(0, pending_.size() - text.size());
    // Worked out anew in each round, so a steady trickle of output cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            Clock::now());
    if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()), last)) return std::nullopt;
  }
}

// Keeps reading because a child whose terminal buffer is full would block in its write and never
// exit. The 50 ms slices let the deadline be checked even when no output comes.
ChildExit TerminalChild::WaitForExit(std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  Clock::time_point last{};
  while (Clock::now() < deadline && ReadSome(50, last)) pending_.clear();
  ChildExit exit = Reap(pid_);
  // Keeps the destructor from signalling a process number that the system may have given to
  // another process.
  pid_ = -1;
  return exit;
}

// Setting the size on the master side makes the kernel send SIGWINCH to the foreground processes
// of the terminal when the size changes.
void TerminalChild::Resize(int width, int height) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(width);
  size.ws_row = static_cast<unsigned short>(height);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Compares whole words, so the field is passed with its colon; a line with VmRSS: and 5120 kB
// gives 5120.
long StatusKiB(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == field) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

// To be asked before WaitForExit, which sets pid_ to -1; no such process directory exists and the
// answer is then 0.
long TerminalChild::PeakKiB() const { return StatusKiB(pid_, "VmHWM:"); }
long TerminalChild::ResidentKiB() const { return StatusKiB(pid_, "VmRSS:"); }

}  // namespace k1804::bench
