#pragma once
// The cycles of the current run, kept so that they can be taken back one by
// one. The run control leaves a checkpoint (the whole state) before each
// batch of cycles and before each single cycle; taking back goes to the
// newest checkpoint before the cycle and makes the cycles in between again,
// with the same cycle code. A run is decided by its state and the memory
// alone, so the result is the state as it was. The checkpoints kept reach
// kCapacity cycles back, whatever stopped the run, and at most one further:
// never two at the same cycle, at most kRingSize of them (a run step by
// step), and no more than that reach needs
// (an automatic run, one checkpoint per batch: a few dozen). The ring grows
// with what it holds. Only the interactive run records; `k1804 run` keeps none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/simulation.h"

namespace k1804 {

class CycleHistory {
 public:
  // The cycles that can always be taken back.
  static constexpr size_t kCapacity = 10000;
  // The checkpoints a run step by step holds: one more than the reach, as
  // the checkpoint of a cycle that Esc interrupted comes and goes again
  // without pushing out the one that the reach needs.
  static constexpr size_t kRingSize = kCapacity + 1;

  // What a cycle changes: the whole machine, the path marks and the run's own
  // account. The memory, the switches, the mode and the breakpoints are not a
  // cycle's to change.
  struct Checkpoint {
    MachineState machine;
    PathMarks pathMarks;
    uint64_t cyclesInRun;
    int8_t lastExecutedAddress;
    bool runStarted;
  };

  // The state now, before the cycles that follow.
  void Record(const Simulation& s);
  // Forgets the newest checkpoint: a cycle that was begun but not finished
  // (an interrupted run) is no cycle to take back.
  void DiscardLast();
  // Puts back the state before the last cycle of the run; false, with
  // nothing changed, when no checkpoint reaches back to it.
  bool TakeBack(Simulation& s);
  // Forgets every cycle; the ring keeps its memory for the next run.
  void Clear() { count_ = first_ = 0; }

  size_t checkpoints() const { return count_; }
  size_t BytesHeld() const { return ring_.capacity() * sizeof(Checkpoint); }

 private:
  // The i-th checkpoint held, the oldest first.
  Checkpoint& At(size_t i) { return ring_[(first_ + i) % ring_.size()]; }
  Checkpoint& Newest() { return At(count_ - 1); }
  Checkpoint& Oldest() { return At(0); }
  void DropOldest();
  void DropWhatReachesTooFarBack(uint64_t newestCycle);
  void Append(const Checkpoint& checkpoint);
  void Grow();

  std::vector<Checkpoint> ring_;  // its whole size in use as the ring
  size_t first_ = 0;              // where the oldest checkpoint is
  size_t count_ = 0;              // checkpoints held
};

}  // namespace k1804
