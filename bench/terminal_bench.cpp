// The terminal host on a pseudo-terminal: an automatic run through its real
// input path, and a whole session of k1804 in a child process — start-up,
// the bytes a key costs, Esc during a run, F10, peak memory.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "bench_support.h"
#include "main_screen/main_screen.h"
#include "hosts/terminal/terminal_host.h"
#include "screen/primitives.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"

namespace k1804::bench {
namespace {

using namespace std::chrono_literals;

// Passes everything on, and notes when the console polls: it does so once per
// PollInterval() empty KeyPressed calls, and an automatic run calls
// KeyPressed once per cycle.
class PollCounter final : public Host {
 public:
  explicit PollCounter(Host& inner) : inner_(inner) {}
  void ShowText(const TextScreen& screen) override { inner_.ShowText(screen); }
  bool EnterGraphics() override { return inner_.EnterGraphics(); }
  void ShowGraphics(const Framebuffer& frame) override { inner_.ShowGraphics(frame); }
  void LeaveGraphics() override { inner_.LeaveGraphics(); }
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override {
    if (timeout.count() == 0) {
      const Clock::time_point now = Clock::now();
      if (polls_++ == 0) first_ = now;
      last_ = now;
    }
    inner_.WaitForKeys(timeout, keys);
  }
  void Beep(int hz, int ms) override { inner_.Beep(hz, ms); }
  void Bell() override { inner_.Bell(); }
  int PollInterval() const override { return inner_.PollInterval(); }

  // Cycles per second between the first poll and the last.
  double CycleRate() const {
    const double seconds = Seconds(last_ - first_);
    return seconds > 0 ? double(polls_ - 1) * inner_.PollInterval() / seconds : 0;
  }

 private:
  Host& inner_;
  long polls_ = 0;
  Clock::time_point first_{}, last_{};
};

// Reads the terminal's side of the pseudo-terminal until told to stop, as a
// terminal would, so that the host never waits for its output to drain.
class Drain {
 public:
  explicit Drain(int master) : master_(master), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    char buffer[1 << 16];
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The main screen with the looping program in memory, as after start-up.
void PrepareMainScreen(Program& p) {
  p.editor.ScreenBackground = color::Green;
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.ClearTextWindow();
  DrawTitleAndKeyBar(p);
  DrawMainScreenBody(p);
  ResetMachine(p, true);
  Store(p.store, LoopingProgram());
  p.files.FileUnnamed = false;
  SetColors(p.console, color::White, p.editor.ScreenBackground);
}

// F6 F6, the run for the given milliseconds, Esc: RunMicroprogram with the
// terminal host reading the keys from the pseudo-terminal, between two runs of
// `k1804 run` on the same program and CPU.
void BM_TerminalAutomaticRun(benchmark::State& state) {
  const auto runFor = std::chrono::milliseconds(state.range(0));
  constexpr uint64_t kCommandCycles = 20'000'000;
  ScratchDirectory directory;
  const std::string file =
      WriteProgramFile(directory.path(), "loop.k04", LoopingProgram()).string();
  std::vector<double> rates, references, ratios;
  for (auto _ : state) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = kTerminalColumns;
    size.ws_row = kTerminalRows;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      state.SkipWithError("openpty failed");
      return;
    }
    {
      Drain drain(master);
      TerminalHost::Options options;
      options.inputFd = options.outputFd = slave;
      options.terminalType = kTerminalType;
      options.handleSignals = false;
      std::string whyNot;
      std::unique_ptr<TerminalHost> host = TerminalHost::Open(options, whyNot);
      if (!host) {
        state.SkipWithError(whyNot.c_str());
        break;
      }
      PollCounter counter(*host);
      auto p = std::make_unique<Program>(&counter);
      PrepareMainScreen(*p);
      const PinnedToThisCpu pinned;
      const double before = RunCommandRate(file, kCommandCycles);
      WriteAll(master, Keys().f6);
      std::thread esc([&] {
        std::this_thread::sleep_for(runFor);
        WriteAll(master, "\x1b");
      });
      RunMicroprogram(*p);
      esc.join();
      const double after = RunCommandRate(file, kCommandCycles);
      rates.push_back(counter.CycleRate());
      references.push_back((before + after) / 2);
      ratios.push_back(rates.back() / references.back());
      host.reset();
    }
    close(slave);
    close(master);
  }
  state.counters["cycles_per_second"] = Median(rates);
  state.counters["reference_per_second"] = Median(references);
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_TerminalAutomaticRun)
    ->Arg(1000)
    ->Iterations(3)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

// The row R0 := R0 + 1, JMP 0 as a person types it: from Home, bit 31 first
// (each bit moves the cursor one cell left), then Enter.
std::string TypedEndlessRow() {
  const MicroWord word = EncodeRow({.BR = 0, .CA = 1, .ID = 3, .IS = 3, .C0 = 1, .IF = 0, .B = 0});
  std::string keys = Keys().home;
  for (int cell = 31; cell >= 0; --cell) keys += word[cell] ? '1' : '0';
  return keys + "\r";
}

struct Trials {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double median() const { return Median(values); }
};

constexpr auto kQuiet = 100ms;  // this long without output: the screen is drawn

// On the main screen: types the endless row, starts it with F6 F6, and five
// times lets it run, interrupts it with Esc (noting how long until the status
// text is on the screen) and goes on with F6. Leaves it interrupted.
bool InterruptRuns(TerminalChild& child, Trials& escMs) {
  child.Type(TypedEndlessRow());
  child.ReadUntilQuiet(kQuiet);
  child.Type(Keys().f6 + Keys().f6);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) child.Type(Keys().f6);  // goes on with the run
    child.ReadUntilQuiet(kQuiet);      // running: the screen has settled
    const Clock::time_point typed = child.Type("\x1b");
    const auto shown = child.ReadUntil("прервана", 5s);
    if (!shown) return false;
    escMs.Add(Milliseconds(*shown - typed));
    child.ReadUntilQuiet(kQuiet);
  }
  return true;
}

// One session: start-up, keys, a run interrupted by Esc, the diagrams, F10.
// Every figure is the median of its trials in the session.
void BM_TerminalSession(benchmark::State& state, const char* picture) {
  ScratchDirectory directory;
  const TerminalKeys& keys = Keys();
  Trials startup, firstScreen, cursorBytes, cursorMs, bitBytes, helpBytes, helpMs, redrawBytes,
      escMs, exitMs, startupKiB, peakKiB, diagramsKiB, afterDiagramsKiB;
  for (auto _ : state) {
    TerminalChild child(directory.path(), {std::string("K1804_PICTURE=") + picture});
    const TerminalChild::Burst first = child.ReadUntilQuiet(kQuiet, 5s);
    startup.Add(Milliseconds(first.last - child.started()));
    firstScreen.Add(double(first.bytes));
    startupKiB.Add(double(child.PeakKiB()));
    child.Type(" ");  // leaves the start-up help for the main screen
    child.ReadUntilQuiet(kQuiet);

    for (int i = 0; i < 5; ++i) {
      const Clock::time_point typed = child.Type(keys.left);
      const TerminalChild::Burst b = child.ReadUntilQuiet(kQuiet);
      cursorBytes.Add(double(b.bytes));
      cursorMs.Add(Milliseconds(b.last - typed));
    }
    // Each a 1 into a cell that holds 0 (the cursor moves on to the next):
    // an entry that changes a cell, not one that only moves the cursor.
    for (int i = 0; i < 6; ++i) {
      child.Type("1");
      bitBytes.Add(double(child.ReadUntilQuiet(kQuiet).bytes));
    }
    for (int i = 0; i < 3; ++i) {
      const Clock::time_point typed = child.Type(keys.ctrlF1);
      const TerminalChild::Burst b = child.ReadUntilQuiet(kQuiet);
      helpBytes.Add(double(b.bytes));
      helpMs.Add(Milliseconds(b.last - typed));
      child.Type("\x1b");
      child.ReadUntilQuiet(kQuiet);
    }
    // A resize makes the host draw everything again.
    child.Resize(kTerminalColumns + 1, kTerminalRows + 1);
    child.ReadUntilQuiet(kQuiet);
    child.Resize(kTerminalColumns, kTerminalRows);
    redrawBytes.Add(double(child.ReadUntilQuiet(kQuiet).bytes));

    if (!InterruptRuns(child, escMs)) {
      state.SkipWithError("Esc did not interrupt the run");
      return;
    }
    peakKiB.Add(double(child.PeakKiB()));
    // The diagrams: both screens, a step on each, back to the editor.
    child.Type(keys.f7);
    child.ReadUntilQuiet(kQuiet);
    for (const char* key : {" ", "\r", " "}) {
      child.Type(key);
      child.ReadUntilQuiet(kQuiet);
    }
    child.Type("\x1b");
    child.ReadUntilQuiet(kQuiet);
    diagramsKiB.Add(double(child.PeakKiB()));
    afterDiagramsKiB.Add(double(child.ResidentKiB()));
    const Clock::time_point typed = child.Type(keys.f10);
    const ChildExit exit = child.WaitForExit();
    exitMs.Add(Milliseconds(exit.at - typed));
    if (!WIFEXITED(exit.status) || WEXITSTATUS(exit.status) != 0) {
      state.SkipWithError("k1804 did not end normally after F10");
      return;
    }
  }
  state.counters["startup_ms"] = startup.median();
  state.counters["first_screen_bytes"] = firstScreen.median();
  state.counters["cursor_move_bytes"] = cursorBytes.median();
  state.counters["cursor_move_ms"] = cursorMs.median();
  state.counters["bit_entry_bytes"] = bitBytes.median();
  state.counters["help_window_bytes"] = helpBytes.median();
  state.counters["help_window_ms"] = helpMs.median();
  state.counters["full_redraw_bytes"] = redrawBytes.median();
  state.counters["esc_to_status_ms"] = escMs.median();
  state.counters["f10_exit_ms"] = exitMs.median();
  state.counters["startup_peak_KiB"] = startupKiB.median();
  state.counters["peak_KiB"] = peakKiB.median();
  state.counters["peak_after_diagrams_KiB"] = diagramsKiB.median();
  state.counters["resident_after_diagrams_KiB"] = afterDiagramsKiB.median();
}
// As the pty is found (no image protocol: the diagrams as text), with the
// diagrams drawn as kitty images (the costliest in memory) and as chafa's
// symbols.
BENCHMARK_CAPTURE(BM_TerminalSession, auto, "auto") -> Iterations(1)
    -> Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalSession, kitty, "kitty")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalSession, symbols, "symbols")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The floor of any start: k1804 --help, which loads the same libraries and
// ends at once.
void BM_ProcessFloor(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const ChildExit exit = RunQuietly({"--help"});
    ms.push_back(Milliseconds(exit.at - start));
  }
  state.counters["exit_ms"] = Median(ms);
}
BENCHMARK(BM_ProcessFloor)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804::bench
