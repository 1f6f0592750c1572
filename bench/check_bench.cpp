// `k1804 check` on a class of files, end to end on every core: the time for a
// class of 1000 (goal: under 5 s) and the peak memory, which must not grow
// with the number of files (1000 against 10000).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench_support.h"

extern char** environ;

namespace k1804::bench {
namespace {

// A class as it comes in: most programs finish, one in ten is wrong, one in
// ten never stops (run to the limit of 100000 cycles), one in ten is no k04 file.
void WriteClass(const std::filesystem::path& folder, int files) {
  std::array<Row, 16> finishing{}, wrong{};
  finishing[0] = {.CA = 2, .ID = 3, .IS = 7, .B = 1, .D = 5};  // R1 := 5
  finishing[1] = {.CA = 2, .ID = 3, .IS = 5, .A = 1, .B = 2};  // R2 := R1 + D (0)
  wrong = finishing;
  wrong[1].D = 1;
  for (int i = 0; i < files; ++i) {
    const std::string name = "student" + std::to_string(i) + ".k04";
    switch (i % 10) {
      case 0: WriteProgramFile(folder, name, LoopingProgram()); break;
      case 1: WriteProgramFile(folder, name, wrong); break;
      case 2: std::ofstream(folder / name) << "not a program\n"; break;
      default: WriteProgramFile(folder, name, finishing); break;
    }
  }
}

long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct CheckRun {
  double seconds = -1;
  long peakKiB = 0;
};

// The peak is read from /proc while the child runs (wait4's ru_maxrss would
// count the benchmark's own memory, which the spawned child starts from).
CheckRun RunCheck(const std::filesystem::path& folder) {
  const std::string binary = K1804_BINARY, dir = folder.string();
  std::vector<std::string> args = {binary, "check", dir, "--expect", "R2=5", "--format", "jsonl"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const Clock::time_point start = Clock::now();
  const int failed = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error(std::string("cannot start k1804: ") + std::strerror(failed));
  CheckRun run;
  int status = 0;
  for (;;) {
    run.peakKiB = std::max(run.peakKiB, PeakKiB(pid));
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Exit 1: the class has wrong programs and errors, as it should.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) run.seconds = Seconds(Clock::now() - start);
  return run;
}

void BM_CheckClass(benchmark::State& state) {
  ScratchDirectory directory;
  WriteClass(directory.path(), static_cast<int>(state.range(0)));
  std::vector<double> seconds, peaks;
  for (auto _ : state) {
    const CheckRun run = RunCheck(directory.path());
    if (run.seconds < 0) {
      state.SkipWithError("k1804 check failed");
      return;
    }
    seconds.push_back(run.seconds);
    peaks.push_back(static_cast<double>(run.peakKiB));
  }
  state.counters["seconds"] = Median(seconds);
  state.counters["peak_KiB"] = Median(peaks);
  state.counters["files_per_second"] = double(state.range(0)) / Median(seconds);
}
BENCHMARK(BM_CheckClass)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
