#pragma once
// The simulated machine with its memory and the state of the run control:
// all that a run needs, without a screen.
#include <array>
#include <cstdint>

#include "machine/control_store.h"
#include "machine/machine_state.h"

namespace k1804 {

enum class RunModeKind : uint8_t { Automatic = 0, Step = 1 };

// What the run control and the user interface keep about a run; none of it is
// a part of the chips.
struct RunControl {
  RunModeKind RunMode = RunModeKind::Automatic;
  bool RunStarted = false;
  bool EditedSinceStart = false;
  bool DiagramMode = false;
  // The four switches of the external address, most significant first.
  std::array<uint8_t, 4> ExternalAddressBits{};
  // Study aids: rows an automatic run stops before (Ctrl-F8), and what the
  // study panel tells of the current run.
  std::array<bool, kAddresses> Breakpoints{};
  uint64_t CyclesInRun = 0;         // a run left going for days passes 2^32
  int8_t LastExecutedAddress = -1;  // -1: none since the run started
};

struct Simulation {
  MicroprogramStore store;
  MachineState machine;
  PathMarks pathMarks;
  RunControl run;
};

// The address the four switches give.
constexpr uint8_t ExternalAddressOf(const std::array<uint8_t, 4>& bits) {
  return static_cast<uint8_t>(8 * bits[0] + 4 * bits[1] + 2 * bits[2] + bits[3]);
}

// Sets the switches and the sequencer's external input together.
inline void SetExternalAddress(Simulation& s, const std::array<uint8_t, 4>& bits) {
  s.run.ExternalAddressBits = bits;
  s.machine.ExternalAddress = ExternalAddressOf(bits);
}
// The same for an address 0-15.
inline void SetExternalAddress(Simulation& s, int address) {
  std::array<uint8_t, 4> bits{};
  for (int i = 0; i < 4; ++i) bits[i] = static_cast<uint8_t>((address >> (3 - i)) & 1);
  SetExternalAddress(s, bits);
}

}  // namespace k1804
