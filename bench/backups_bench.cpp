// What one automatic backup costs the keystroke that causes it (Enter, Clear,
// Open, F10): the memory formatted, the folder read, the newest compared, and,
// when it differs, two small files written and renamed and the oldest removed.
#include <benchmark/benchmark.h>

#include "backups/backup_store.h"
#include "bench_support.h"
#include "files/memory_backup.h"
#include "program/program.h"

namespace k1804::bench {
namespace {

// A whole memory of 16 rows, a different one for every count.
void FillMemory(Program& p, uint64_t count) {
  for (int a = 0; a < kAddresses; ++a)
    for (int c = 0; c < kCellsPerWord; ++c)
      p.store.ControlStore[a][c] = static_cast<int8_t>((count >> ((a + c) % 32)) & 1);
  p.store.ControlStore[15][0] = 1;
}

// state.range(0): backups in the folder beforehand (200: each write also
// removes the oldest).
void BM_BackupOfAChangedMemory(benchmark::State& state) {
  ScratchDirectory directory;
  Program p;
  // A clock a second ahead at every backup: a person makes far fewer than
  // the thousand a second that the names allow.
  std::time_t now = 1767323045;
  p.backups = BackupStore(directory.path() / "backups", [&now] { return ++now; });
  uint64_t count = 0;
  for (int i = 0; i < state.range(0); ++i) {
    FillMemory(p, ++count);
    BackUpMemory(p);
  }
  for (auto _ : state) {
    FillMemory(p, ++count);
    BackUpMemory(p);
  }
  if (!p.backups.FailureNote().empty()) state.SkipWithError(p.backups.FailureNote().c_str());
}
BENCHMARK(BM_BackupOfAChangedMemory)->Arg(0)->Arg(kBackupsKept)->Unit(benchmark::kMicrosecond);

// Enter on a row that did not change: the folder read and the newest compared.
void BM_BackupOfAnUnchangedMemory(benchmark::State& state) {
  ScratchDirectory directory;
  Program p;
  p.backups = BackupStore(directory.path() / "backups");
  for (int i = 0; i < kBackupsKept; ++i) {
    FillMemory(p, static_cast<uint64_t>(i) + 1);
    BackUpMemory(p);
  }
  for (auto _ : state) BackUpMemory(p);
}
BENCHMARK(BM_BackupOfAnUnchangedMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k1804::bench
