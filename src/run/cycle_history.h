#pragma once
// The cycles of the current run, kept so that they can be taken back one by
// one. The run control leaves a checkpoint (the whole state) before each
// batch of cycles and before each single cycle; taking back goes to the
// newest checkpoint before the cycle and makes the cycles in between again,
// with the same cycle code. A run is decided by its state and the memory
// alone, so the result is the state as it was. A bounded ring of checkpoints,
// never two at the same cycle, so at least kCapacity cycles can be taken
// back; an automatic run makes one checkpoint per batch, so it costs next to
// nothing per cycle. Only the interactive run records; `k1804 run` keeps none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/simulation.h"

namespace k1804 {

class CycleHistory {
 public:
  static constexpr size_t kCapacity = 10000;

  // What a cycle changes: the whole machine, the path marks and the run's own
  // account. The memory, the switches, the mode and the breakpoints are not a
  // cycle's to change.
  struct Checkpoint {
    MachineState machine;
    PathMarks pathMarks;
    uint32_t cyclesInRun;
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
  void Clear() { count_ = next_ = 0; }

  size_t checkpoints() const { return count_; }
  size_t BytesHeld() const { return ring_.capacity() * sizeof(Checkpoint); }

 private:
  Checkpoint& Newest() { return ring_[(next_ + kCapacity - 1) % kCapacity]; }
  const Checkpoint& Oldest() const { return ring_[(next_ + kCapacity - count_) % kCapacity]; }

  std::vector<Checkpoint> ring_;  // fills up to kCapacity, then wraps
  size_t next_ = 0;               // where the next checkpoint goes
  size_t count_ = 0;              // checkpoints held
};

}  // namespace k1804
