#pragma once
// Keys waiting to be read, as the DOS keyboard delivers them: one byte for an
// ordinary key, 0 followed by the scan code for an extended key.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace k1804 {

namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68, CtrlF1 = 94, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
                  End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
// The keys of the study aids.
constexpr uint8_t ShiftF6 = 89, CtrlF7 = 100, CtrlF8 = 101;
}  // namespace scan

namespace key {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
}  // namespace key

class KeyQueue {
 public:
  bool Empty() const { return bytes_.empty(); }
  size_t Size() const { return bytes_.size(); }
  void PushByte(uint8_t byte) { bytes_.push_back(byte); }
  // Both bytes at once, so that after the 0 the scan code is already waiting.
  void PushExtended(uint8_t scanCode) {
    bytes_.push_back(0);
    bytes_.push_back(scanCode);
  }
  uint8_t Pop() {
    const uint8_t b = bytes_.front();
    bytes_.pop_front();
    return b;
  }
  void Clear() { bytes_.clear(); }

 private:
  std::deque<uint8_t> bytes_;
};

}  // namespace k1804
