#include "run/cycle_history.h"

#include <algorithm>

#include "machine/cycle.h"

namespace k1804 {

void CycleHistory::Record(const Simulation& s) {
  const Checkpoint checkpoint{s.machine, s.pathMarks, s.run.CyclesInRun, s.run.LastExecutedAddress,
                              s.run.RunStarted};
  // No cycle since the newest one: this state replaces it.
  if (count_ > 0 && Newest().cyclesInRun == checkpoint.cyclesInRun) {
    Newest() = checkpoint;
    return;
  }
  DropWhatReachesTooFarBack(checkpoint.cyclesInRun);
  Append(checkpoint);
}

void CycleHistory::DiscardLast() {
  if (count_ > 0) --count_;
}

void CycleHistory::DropOldest() {
  first_ = (first_ + 1) % ring_.size();
  --count_;
}

// The oldest checkpoint is not needed while the next one already lies
// kCapacity cycles or more before the new one.
void CycleHistory::DropWhatReachesTooFarBack(uint64_t newestCycle) {
  while (count_ >= 2 && At(1).cyclesInRun + kCapacity <= newestCycle) DropOldest();
}

void CycleHistory::Append(const Checkpoint& checkpoint) {
  if (count_ == ring_.size()) {
    if (ring_.size() < kRingSize) {
      Grow();
    } else {
      DropOldest();
    }
  }
  At(count_) = checkpoint;
  ++count_;
}

// Twice the room (never beyond kRingSize), the checkpoints moved to its start.
void CycleHistory::Grow() {
  const size_t size = std::min(kRingSize, std::max<size_t>(64, ring_.size() * 2));
  std::vector<Checkpoint> larger;
  larger.reserve(size);
  for (size_t i = 0; i < count_; ++i) larger.push_back(At(i));
  larger.resize(size);
  ring_.swap(larger);
  first_ = 0;
}

bool CycleHistory::TakeBack(Simulation& s) {
  if (s.run.CyclesInRun == 0 || count_ == 0) return false;
  const uint64_t target = s.run.CyclesInRun - 1;
  if (Oldest().cyclesInRun > target) return false;
  while (Newest().cyclesInRun > target) DiscardLast();
  const Checkpoint& from = Newest();
  s.machine = from.machine;
  s.pathMarks = from.pathMarks;
  s.run.CyclesInRun = from.cyclesInRun;
  s.run.LastExecutedAddress = from.lastExecutedAddress;
  s.run.RunStarted = from.runStarted;
  if (target > from.cyclesInRun) {
    // The cycles between, made again; they leave the working row alone.
    const MicroWord editRow = s.store.EditRow;
    const CycleRun again = RunCycles(s.machine, s.pathMarks, s.store, target - from.cyclesInRun);
    s.store.EditRow = editRow;
    s.run.CyclesInRun += static_cast<uint64_t>(again.cycles);
    s.run.LastExecutedAddress = static_cast<int8_t>(again.lastAddress);
  }
  // The switches are not the run's: JV goes where they stand now.
  s.machine.ExternalAddress = ExternalAddressOf(s.run.ExternalAddressBits);
  // The run's status goes back with the state: stopped before that cycle,
  // where the marker now is, as after a step. The StopAddress a checkpoint
  // holds is that of an earlier stop, which could lie past the end.
  s.machine.StopAddress = s.machine.MicroCounter;
  return true;
}

}  // namespace k1804
