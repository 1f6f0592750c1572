#pragma once
// The headless host: keys from a token list, sounds recorded, screens dumped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "platform/host.h"

namespace k1804 {

struct KeyToken {
  std::vector<uint8_t> bytes;  // one keystroke: 1 byte, or 0 + scan code
  long idlePolls = 0;          // > 0: an Idle:N token (no keystroke)
};

// Parses "F6 F6 Idle:1000 Esc \"text\" Byte:26 …"; throws std::invalid_argument
// with a message naming the bad token.
std::vector<KeyToken> ParseKeyTokens(std::string_view text);

class ScriptHost : public Host {
 public:
  explicit ScriptHost(std::vector<KeyToken> tokens);
  void ShowText(const TextScreen&) override {}
  bool EnterGraphics() override;
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override;
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  int PollInterval() const override { return 1; }

  // " 100/30", " bell", … in order.
  const std::vector<std::string>& sounds() const { return sounds_; }
  bool graphicsMode() const { return graphics_; }
  bool tokensLeft() const { return next_ < tokens_.size(); }
  // Tests: make EnterGraphics fail, as on a machine without graphics.
  void SetGraphicsAvailable(bool available) { graphicsAvailable_ = available; }

 private:
  bool TypeNextKey(KeyQueue& keys);

  std::vector<KeyToken> tokens_;
  size_t next_ = 0;
  long idleThreshold_ = 10'000'000;
  long emptyPolls_ = 0;
  std::vector<std::string> sounds_;
  bool graphics_ = false;
  bool graphicsAvailable_ = true;
};

// The screen dump: 25 rows of text, an empty line, 25 rows of attributes, the
// cursor, the sounds and the mode.
std::string ScreenDump(const Program& p, const ScriptHost& host);

// The PNG dump: the graphics screen when graphics is on, else the text screen.
bool WriteScriptPng(const Program& p, const ScriptHost& host, const std::string& path,
                    std::string& error);

struct ScriptSession {
  std::unique_ptr<ScriptHost> host;
  std::unique_ptr<Program> program;
  int exitCode = 0;
  bool endedByItself = false;  // F10 (or a failure) rather than running out of keys
  std::string Dump() const { return ScreenDump(*program, *host); }
};

// Runs the whole program (start-up included, in the working directory) on
// the keys; returns when the program ends or asks for a key and none is left.
ScriptSession RunScript(std::string_view keys);
ScriptSession RunScript(std::vector<KeyToken> tokens);

}  // namespace k1804
