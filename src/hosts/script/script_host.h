#pragma once
// The headless host: keys from a token list, sounds recorded, screens dumped.
#include <iosfwd>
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

// Reads "F6 F6 Idle:1000 Esc \"text\" Byte:26 …" one token at a time, from a
// text or from a stream read in chunks, holding no more than the token being
// read: a script of millions of keys costs no memory.
class KeyTokenReader {
 public:
  // The text must outlive the reader.
  explicit KeyTokenReader(std::string_view text);
  explicit KeyTokenReader(std::istream& in);
  KeyTokenReader(const KeyTokenReader&) = delete;
  KeyTokenReader& operator=(const KeyTokenReader&) = delete;

  // The next token into `token`; false at the end. Throws std::invalid_argument
  // with a message naming a bad token, or when the stream cannot be read.
  bool Next(KeyToken& token);

 private:
  // Reads on until n bytes are ahead of pos_ or the text ends; whether they are.
  bool Ahead(size_t n);
  void ReadWord(KeyToken& token);
  void ReadQuotedCharacter(KeyToken& token);

  std::istream* in_ = nullptr;
  std::string buffer_;  // what has been read from in_ and not yet passed
  std::string_view text_;
  size_t pos_ = 0;
  bool inQuote_ = false;
  std::string quoteStart_;  // the beginning of the open quote, for a message
  size_t quoteLength_ = 0;  // and its whole length
};

// Parses a whole text into tokens; throws std::invalid_argument with a
// message naming the bad token.
std::vector<KeyToken> ParseKeyTokens(std::string_view text);

// Reads the text to its end, keeping nothing: throws std::invalid_argument
// as ParseKeyTokens does for the first bad token.
void CheckKeyTokens(KeyTokenReader& reader);

class ScriptHost : public Host {
 public:
  explicit ScriptHost(std::vector<KeyToken> tokens);
  // Keys read as they are typed; the reader is the host's from now on.
  explicit ScriptHost(std::unique_ptr<KeyTokenReader> reader);
  void ShowText(const TextScreen&) override {}
  bool EnterGraphics() override;
  void ShowGraphics(const Framebuffer&) override {}
  void LeaveGraphics() override;
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override;
  void Beep(int hz, int ms) override;
  void Bell() override;
  // 1 unless set: every KeyPressed asks for keys, so the run control never
  // batches cycles. Tests set the interval of a real host to take its path;
  // an Idle:N token still counts KeyPressed calls, so its key comes at the
  // first ask after N of them.
  int PollInterval() const override { return pollInterval_; }
  void SetPollInterval(int interval) { pollInterval_ = interval; }

  // " 100/30", " bell", … in order.
  const std::vector<std::string>& sounds() const { return sounds_; }
  bool graphicsMode() const { return graphics_; }
  bool tokensLeft() const { return Peek() != nullptr; }
  // Tests: make EnterGraphics fail, as on a machine without graphics.
  void SetGraphicsAvailable(bool available) { graphicsAvailable_ = available; }

 private:
  bool TypeNextKey(KeyQueue& keys);
  void TakeIdleTokens();
  // The next token, or nullptr when none is left.
  const KeyToken* Peek() const;
  void Advance() const;

  std::vector<KeyToken> tokens_;  // when given as a list
  mutable size_t next_ = 0;
  std::unique_ptr<KeyTokenReader> reader_;  // when read as they come
  mutable KeyToken pending_;
  mutable bool pendingRead_ = false, readerDone_ = false;
  long idleThreshold_ = 10'000'000;
  long emptyPolls_ = 0;  // KeyPressed calls since the last key
  int pollInterval_ = 1;
  std::vector<std::string> sounds_;
  bool graphics_ = false;
  bool graphicsAvailable_ = true;
};

// The screen dump (hosts/common/screen_dump.h) of the program's screen and the
// host's sounds and mode.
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
// The session writes its backups to backups (off by default).
ScriptSession RunScript(std::string_view keys);
ScriptSession RunScript(std::vector<KeyToken> tokens, BackupStore backups = {});
// With the keys read as they come; a bad token met on the way throws
// std::invalid_argument out of it.
ScriptSession RunScript(std::unique_ptr<KeyTokenReader> reader, BackupStore backups = {});
// With the keys asked for only every pollInterval KeyPressed calls, as the
// hosts a person sits at ask (host_timing).
ScriptSession RunScript(std::string_view keys, int pollInterval);

}  // namespace k1804
