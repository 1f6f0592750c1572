// `k1804 check` on a class of files, end to end: the time for a class of 1000
// on every core (goal: under 5 s); the peak memory, which must not grow with
// the number of files (1000 against 10000); and every core against --jobs 1
// on 10000 files, a tenth of them endless (goal: at least 4 times faster on 8
// cores or more, never slower on 2), with the first form of expectations and
// with the second (a teacher's file of 20 random cases against a reference).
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
  std::array<Row, 16> finishing, wrong;
  finishing.fill({.CA = 0, .ID = 0});                          // rows of zeros: not in use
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

// The teacher's file of the second form for the class: R2 := D@0 + 0 is the
// task, the finishing program its reference.
// Written beside the class's folder, not in it.
std::string WriteTeacherFile(const std::filesystem::path& folder) {
  std::array<Row, 16> reference;
  reference.fill({.CA = 0, .ID = 0});
  reference[0] = {.CA = 2, .ID = 3, .IS = 7, .B = 1, .D = 5};
  reference[1] = {.CA = 2, .ID = 3, .IS = 5, .A = 1, .B = 2};
  WriteProgramFile(folder, "reference.k04", reference);
  std::ofstream(folder / "teacher.exp") << "inputs D@0\nrandom 20\nreference reference.k04\n"
                                           "compare R2 result\nuses CA=CONT\n";
  return (folder / "teacher.exp").string();
}

struct CheckRun {
  double seconds = -1;
  long peakKiB = 0;
};

// The peak is read from /proc while the child runs (wait4's ru_maxrss would
// count the benchmark's own memory, which the spawned child starts from).
// jobs 0: every core. teacherFile empty: the first form (--expect R2=5).
CheckRun RunCheck(const std::filesystem::path& folder, unsigned jobs,
                  const std::string& teacherFile = "") {
  const std::string binary = K1804_BINARY, dir = folder.string();
  std::vector<std::string> args = {binary, "check", dir, "--format", "jsonl"};
  if (teacherFile.empty())
    args.insert(args.end(), {"--expect", "R2=5"});
  else
    args.insert(args.end(), {"--expect-file", teacherFile});
  if (jobs) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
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
    const CheckRun run = RunCheck(directory.path(), 0);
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

// 10000 files on every core and with --jobs 1, each the median of the
// iterations; range(0) 1: with the teacher's file of the second form.
void BM_CheckEveryCoreAgainstOne(benchmark::State& state) {
  ScratchDirectory directory;
  const std::filesystem::path folder = directory.path() / "class";
  std::filesystem::create_directories(folder);
  WriteClass(folder, 10000);
  const std::string teacher = state.range(0) ? WriteTeacherFile(directory.path()) : "";
  std::vector<double> all, one, peaks;
  for (auto _ : state) {
    const CheckRun every = RunCheck(folder, 0, teacher);
    const CheckRun single = RunCheck(folder, 1, teacher);
    if (every.seconds < 0 || single.seconds < 0) {
      state.SkipWithError("k1804 check failed");
      return;
    }
    all.push_back(every.seconds);
    one.push_back(single.seconds);
    peaks.push_back(static_cast<double>(every.peakKiB));
  }
  state.counters["cores"] = std::thread::hardware_concurrency();
  state.counters["seconds_all_cores"] = Median(all);
  state.counters["seconds_one_job"] = Median(one);
  state.counters["speedup"] = Median(one) / Median(all);
  state.counters["peak_KiB"] = Median(peaks);
}
BENCHMARK(BM_CheckEveryCoreAgainstOne)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
