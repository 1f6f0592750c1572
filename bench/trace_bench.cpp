// What --trace=changes saves: the bytes of the trace of the same cycles in
// both kinds, on the benchmark's sixteen-row program and on a one-row loop;
// and what it costs: both kinds in turns on one CPU.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <vector>

#include "bench_programs.h"
#include "bench_support.h"
#include "run/batch_run.h"
#include "run/run_rules.h"

namespace k1804 {
namespace {

// Counts what is written and keeps nothing.
class CountingBuffer : public std::streambuf {
 public:
  uint64_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<uint64_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes;
    return traits_type::not_eof(c);
  }
};

uint64_t TraceBytes(const std::array<bench::Row, 16>& rows, TraceLines kind, uint64_t cycles) {
  Simulation s;
  bench::Store(s.store, rows);
  StartRunAfresh(s, true);
  CountingBuffer counted;
  std::ostream out(&counted);
  RunBatchCycles(s, cycles, &out, {}, kind);
  return counted.bytes;
}

std::array<bench::Row, 16> OneRowLoop() {
  std::array<bench::Row, 16> rows{};
  rows[0] = {
      .BR = 0, .CA = 1, .ID = 3, .IS = 5, .IF = 0, .A = 0, .B = 0, .D = 1};  // R0 := R0 + 1, JMP 0
  return rows;
}

void TraceBytesBench(benchmark::State& state, const std::array<bench::Row, 16>& rows) {
  constexpr uint64_t kCycles = 100'000;
  uint64_t full = 0, changes = 0;
  for (auto _ : state) {
    full = TraceBytes(rows, TraceLines::Full, kCycles);
    changes = TraceBytes(rows, TraceLines::Changes, kCycles);
  }
  state.counters["full_bytes"] = double(full);
  state.counters["changes_bytes"] = double(changes);
  state.counters["ratio"] = double(changes) / double(full);
}

void BM_TraceChangesBytes_Looping(benchmark::State& state) {
  TraceBytesBench(state, bench::LoopingProgram());
}
BENCHMARK(BM_TraceChangesBytes_Looping)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TraceChangesBytes_OneRow(benchmark::State& state) { TraceBytesBench(state, OneRowLoop()); }
BENCHMARK(BM_TraceChangesBytes_OneRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// Trace lines per second of both kinds over the same cycles, in turns of
// kTurn cycles each on one CPU: the ratio is changes / full, which is to hold
// at 1 or more (--trace=changes no slower than --trace).
void TraceSpeedBench(benchmark::State& state, const std::array<bench::Row, 16>& rows) {
  constexpr uint64_t kTurn = 200'000;
  std::vector<double> fullRates, changesRates, ratios;
  const bench::PinnedToThisCpu pinned;
  auto rate = [&](TraceLines kind) {
    const bench::Clock::time_point start = bench::Clock::now();
    benchmark::DoNotOptimize(TraceBytes(rows, kind, kTurn));
    return double(kTurn) / bench::Seconds(bench::Clock::now() - start);
  };
  for (auto _ : state) {
    const double full = rate(TraceLines::Full), changes = rate(TraceLines::Changes);
    fullRates.push_back(full);
    changesRates.push_back(changes);
    ratios.push_back(changes / full);
  }
  state.counters["changes_lines_per_second"] = bench::Median(changesRates);
  state.counters["full_lines_per_second"] = bench::Median(fullRates);
  state.counters["ratio"] = bench::Median(ratios);
}

void BM_TraceChangesSpeed_Looping(benchmark::State& state) {
  TraceSpeedBench(state, bench::LoopingProgram());
}
BENCHMARK(BM_TraceChangesSpeed_Looping)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_TraceChangesSpeed_OneRow(benchmark::State& state) { TraceSpeedBench(state, OneRowLoop()); }
BENCHMARK(BM_TraceChangesSpeed_OneRow)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k1804
