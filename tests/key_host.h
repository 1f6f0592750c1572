#pragma once
// The one fake host of the program-level tests: it types one key per blocking
// wait (polls find nothing), records every screen shown while waiting and
// the bells, and ends the session when the keys run out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "hosts/script/script_host.h"
#include "platform/host.h"

namespace k1804::testing {

class KeyHost : public Host {
 public:
  void SetKeys(std::string_view tokens) {
    keys_.clear();
    next_ = 0;
    for (const KeyToken& t : ParseKeyTokens(tokens)) keys_.push_back(t.bytes);
  }
  // Several bytes typed at once (a key with others typed ahead of it).
  void AddKeyBytes(std::vector<uint8_t> bytes) { keys_.push_back(std::move(bytes)); }

  void ShowText(const TextScreen& screen) override { shown.push_back(screen); }
  bool EnterGraphics() override { return false; }
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override {}
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& queue) override {
    if (timeout.count() == 0) return;  // polls find nothing: keys come only to waits
    if (next_ == keys_.size()) throw SessionEnded{};
    if (beforeKey) beforeKey();
    for (uint8_t b : keys_[next_++]) queue.PushByte(b);
  }
  void Beep(int, int) override {}
  void Bell() override { ++bells; }

  size_t keysTyped() const { return next_; }
  const TextScreen& lastShown() const { return shown.back(); }

  std::vector<TextScreen> shown;  // the screen at every wait for a key
  int bells = 0;
  std::function<void()> beforeKey;  // runs just before a key is typed

 private:
  std::vector<std::vector<uint8_t>> keys_;
  size_t next_ = 0;
};

}  // namespace k1804::testing
