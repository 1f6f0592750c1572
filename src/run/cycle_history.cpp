#include "run/cycle_history.h"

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
  if (ring_.capacity() < kCapacity) ring_.reserve(kCapacity);  // once, and exactly
  if (next_ < ring_.size()) {
    ring_[next_] = checkpoint;
  } else {
    ring_.push_back(checkpoint);
  }
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) ++count_;
}

void CycleHistory::DiscardLast() {
  if (count_ == 0) return;
  next_ = (next_ + kCapacity - 1) % kCapacity;
  --count_;
}

bool CycleHistory::TakeBack(Simulation& s) {
  if (s.run.CyclesInRun == 0 || count_ == 0) return false;
  const uint32_t target = s.run.CyclesInRun - 1;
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
    s.run.CyclesInRun += static_cast<uint32_t>(again.cycles);
    s.run.LastExecutedAddress = static_cast<int8_t>(again.lastAddress);
  }
  // The switches are not the run's: JV goes where they stand now.
  s.machine.ExternalAddress = ExternalAddressOf(s.run.ExternalAddressBits);
  return true;
}

}  // namespace k1804
