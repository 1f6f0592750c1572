/*
 * Runs the program on a script of keystrokes and records its sounds and mode. KeyTokenReader
 * splits a text or a stream into tokens, each a keystroke's bytes or an idle count. ScriptHost
 * takes them through Peek and Advance, from a list or straight from the reader, and types them
 * when the program calls WaitForKeys. Once the keys run out, ScriptExhausted unwinds RunProgram as
 * far as RunScriptOn, which returns the session as it stood.
 */
#include "hosts/script/script_host.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <map>
#include <stdexcept>

#include "editor/startup.h"
#include "platform/cp866.h"
#include "hosts/common/screen_dump.h"
#include "png/png_image.h"

namespace k1804 {
namespace {

// Thrown when the program asks for a key and none is left.
struct ScriptExhausted {};

// How many empty polls pass before a key that no Idle token precedes. TypeNextKey goes back to it
// after a keystroke, so an Idle:N holds for one key only.
constexpr long kDefaultIdlePolls = 10'000'000;

const std::map<std::string_view, uint8_t>& ExtendedKeyNames() {
  static const std::map<std::string_view, uint8_t> names = {
      {"F1", scan::F1},        {"F2", scan::F2},       {"F3", scan::F3},
      {"F4", scan::F4},        {"F5", scan::F5},       {"F6", scan::F6},
      {"F7", scan::F7},        {"F8", scan::F8},       {"F9", scan::F9},
      {"F10", scan::F10},      {"C-F1", scan::CtrlF1}, {"Up", scan::Up},
      {"Down", scan::Down},    {"Left", scan::Left},   {"Right", scan::Right},
      {"Home", scan::Home},    {"End", scan::End},     {"PgUp", scan::PgUp},
      {"PgDn", scan::PgDn},    {"Ins", scan::Ins},     {"Del", scan::Del},
      {"S-F6", scan::ShiftF6}, {"C-F7", scan::CtrlF7}, {"C-F8", scan::CtrlF8}};
  return names;
}

const std::map<std::string_view, uint8_t>& PlainKeyNames() {
  static const std::map<std::string_view, uint8_t> names = {{"Enter", key::Enter},
                                                            {"Esc", key::Esc},
                                                            {"Space", key::Space},
                                                            {"Tab", key::Tab},
                                                            {"Bksp", key::Backspace}};
  return names;
}

// A token as a message shows it, quoted: a long one (a file of megabytes
// without a blank) cut to its beginning, with its length. `length` is the
// whole token's when only its beginning is at hand.
std::string QuotedToken(std::string_view token, size_t length) {
  constexpr size_t kShown = 40;
  if (length <= kShown) return "'" + std::string(token) + "'";
  // The token must hold more than kShown bytes here, even when it is only a beginning, since
  // token[40] is read. If that byte is the second of a two-byte letter, the cut moves back to 39
  // and drops the letter whole.
  size_t cut = kShown;
  while (cut > 0 && (static_cast<uint8_t>(token[cut]) & 0xC0) == 0x80)
    --cut;  // not inside a letter
  return "'" + std::string(token.substr(0, cut)) + "...' (" + std::to_string(length) + " bytes)";
}

[[noreturn]] void BadToken(std::string_view token, std::string_view why, size_t length) {
  throw std::invalid_argument("bad key token " + QuotedToken(token, length) + ": " +
                              std::string(why));
}

[[noreturn]] void BadToken(std::string_view token, std::string_view why) {
  BadToken(token, why, token.size());
}

// The number after "Byte:" or "Idle:", 0 to max; a bad token otherwise.
long ParseTokenNumber(std::string_view token, std::string_view digits, long max) {
  long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end check refuses "12x", which from_chars would read as 12; an empty number fails through
  // ec.
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > max)
    BadToken(token, "expected a number from 0 to " + std::to_string(max));
  return value;
}

uint8_t CharacterByte(std::string_view token, char32_t cp, size_t length) {
  const uint8_t b = UnicodeToCp866(cp);
  // 0 is the answer for a missing character, so only a real U+0000 may give it.
  if (b == 0 && cp != 0) BadToken(token, "no such character in code page 866", length);
  return b;
}

uint8_t CharacterByte(std::string_view token, char32_t cp) {
  return CharacterByte(token, cp, token.size());
}

KeyToken ParseWord(std::string_view token) {
  // Names go before single characters, so "F1" is the function key while "F" falls through to the
  // letter at the end.
  if (auto it = ExtendedKeyNames().find(token); it != ExtendedKeyNames().end())
    return {{0, it->second}, 0};
  if (auto it = PlainKeyNames().find(token); it != PlainKeyNames().end()) return {{it->second}, 0};
  if (token.starts_with("Byte:"))
    return {{static_cast<uint8_t>(ParseTokenNumber(token, token.substr(5), 255))}, 0};
  if (token.starts_with("Idle:")) {
    const long n = ParseTokenNumber(token, token.substr(5), 1'000'000'000'000L);
    // An idlePolls of 0 marks a keystroke, so Idle:0 becomes 1; otherwise it would be typed as a
    // key without bytes.
    return {{}, n == 0 ? 1 : n};
  }
  size_t pos = 0;
  const char32_t cp = DecodeUtf8(token, pos);
  // One character must fill the whole token: "ab" stops at pos 1 of 2 and is refused.
  if (pos != token.size() || cp == 0xFFFD) BadToken(token, "unknown key name");
  return {{CharacterByte(token, cp)}, 0};
}

// What stands between two key tokens.
bool SeparatesTokens(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

KeyTokenReader::KeyTokenReader(std::string_view text) : text_(text) {}

// The stream is not owned and must live until the reader has reached its end.
KeyTokenReader::KeyTokenReader(std::istream& in) : in_(&in) {}

// May move the unread bytes to the front of buffer_ and set pos_ to 0, so a caller must take
// positions and views of text_ after the call, not before.
bool KeyTokenReader::Ahead(size_t n) {
  constexpr size_t kChunk = 1 << 16;
  while (text_.size() - pos_ < n && in_) {
    buffer_.erase(0, pos_);
    pos_ = 0;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + kChunk);
    in_->read(buffer_.data() + kept, kChunk);
    buffer_.resize(kept + static_cast<size_t>(in_->gcount()));
    // The resizing may have moved the buffer's storage, so the view is taken anew.
    text_ = buffer_;
    if (in_->bad()) throw std::invalid_argument("cannot read the keys");
    // A short read sets the stream's fail state. A text that exactly fills a chunk needs one more
    // read, of 0 bytes, to get here.
    if (!*in_) in_ = nullptr;  // at the end
  }
  return text_.size() - pos_ >= n;
}

void KeyTokenReader::ReadWord(KeyToken& token) {
  // The length is counted from pos_, which Ahead keeps on the word's first byte even when it
  // shifts the buffer. A quote inside a word does not end it.
  size_t length = 0;
  while (Ahead(length + 1) && !SeparatesTokens(text_[pos_ + length])) ++length;
  token = ParseWord(text_.substr(pos_, length));
  pos_ += length;
}

// One character of an open quote (its bytes all ahead), as a keystroke of its
// code page 866 byte; \" and \\ stand for the second character.
void KeyTokenReader::ReadQuotedCharacter(KeyToken& token) {
  // The result is ignored: near the end fewer bytes are left, and those are then all in text_.
  Ahead(1 + 4);  // a backslash and the longest UTF-8 sequence
  const size_t from = pos_;
  // Before other characters a backslash stands for itself: \n in a quote types a backslash and
  // then an n.
  if (text_[pos_] == '\\' && pos_ + 1 < text_.size() &&
      (text_[pos_ + 1] == '"' || text_[pos_ + 1] == '\\'))
    ++pos_;
  const char32_t cp = DecodeUtf8(text_, pos_);
  constexpr size_t kKept = 80;  // more than a message shows
  // Only the beginning is stored, so a quote of any length costs little memory; quoteLength_ goes
  // on counting for the message.
  if (quoteStart_.size() < kKept) quoteStart_ += text_.substr(from, pos_ - from);
  quoteLength_ += pos_ - from;
  token = {{CharacterByte(quoteStart_, cp, quoteLength_)}, 0};
}

bool KeyTokenReader::Next(KeyToken& token) {
  for (;;) {
    if (!Ahead(1)) {
      if (inQuote_) BadToken(quoteStart_, "unterminated text", quoteLength_);
      return false;
    }
    const char c = text_[pos_];
    // A quote gives one token per call, so inQuote_ carries the state from call to call. Blanks
    // inside it are keystrokes, and an empty quote gives no token at all.
    if (inQuote_) {
      if (c != '"') {
        ReadQuotedCharacter(token);
        return true;
      }
      ++pos_;
      inQuote_ = false;
    } else if (SeparatesTokens(c)) {
      ++pos_;
    } else if (c == '"') {
      ++pos_;
      inQuote_ = true;
      quoteStart_.assign(1, '"');
      quoteLength_ = 1;
    } else {
      ReadWord(token);
      return true;
    }
  }
}

std::vector<KeyToken> ParseKeyTokens(std::string_view text) {
  KeyTokenReader reader(text);
  std::vector<KeyToken> tokens;
  for (KeyToken token; reader.Next(token);) tokens.push_back(std::move(token));
  return tokens;
}

void CheckKeyTokens(KeyTokenReader& reader) {
  for (KeyToken token; reader.Next(token);) {
  }
}

ScriptHost::ScriptHost(std::vector<KeyToken> tokens)
    : tokens_(std::move(tokens)), idleThreshold_(kDefaultIdlePolls) {}

ScriptHost::ScriptHost(std::unique_ptr<KeyTokenReader> reader)
    : reader_(std::move(reader)), idleThreshold_(kDefaultIdlePolls) {}

// Looks without consuming: repeated calls give the same token until Advance. With a reader it may
// read the stream, and so throw on a bad token, even when called through tokensLeft.
const KeyToken* ScriptHost::Peek() const {
  if (!reader_) return next_ < tokens_.size() ? &tokens_[next_] : nullptr;
  if (!pendingRead_ && !readerDone_) {
    pendingRead_ = reader_->Next(pending_);
    // Remembers the end, so that the reader is not asked again after it.
    readerDone_ = !pendingRead_;
  }
  return pendingRead_ ? &pending_ : nullptr;
}

void ScriptHost::Advance() const {
  if (reader_)
    pendingRead_ = false;
  else
    ++next_;
}

bool ScriptHost::EnterGraphics() {
  if (!graphicsAvailable_) return false;
  graphics_ = true;
  return true;
}

void ScriptHost::LeaveGraphics() { graphics_ = false; }

void ScriptHost::TakeIdleTokens() {
  // The last of several Idle tokens in a row wins; they do not add up: Idle:5 Idle:7 waits 7.
  for (const KeyToken* t = Peek(); t && t->idlePolls > 0; t = Peek()) {
    idleThreshold_ = t->idlePolls;
    Advance();
  }
}

bool ScriptHost::TypeNextKey(KeyQueue& keys) {
  TakeIdleTokens();
  const KeyToken* t = Peek();
  if (!t) return false;
  for (uint8_t b : t->bytes) keys.PushByte(b);
  Advance();
  emptyPolls_ = 0;
  idleThreshold_ = kDefaultIdlePolls;
  return true;
}

void ScriptHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  if (!keys.Empty()) return;
  // A wait that may block gets its key at once, and an Idle count before that key is dropped. Only
  // polls with a zero timeout count towards the threshold.
  if (timeout.count() != 0) {
    if (!TypeNextKey(keys)) throw ScriptExhausted{};
    return;
  }
  // One ask stands for pollInterval_ calls: with an interval of 10, Idle:25 is met at the third
  // ask, when the count is 30.
  emptyPolls_ += pollInterval_;
  TakeIdleTokens();
  if (emptyPolls_ < idleThreshold_) return;
  if (!TypeNextKey(keys)) throw ScriptExhausted{};
}

void ScriptHost::Beep(int hz, int ms) { sounds_.push_back(BeepRecord(hz, ms)); }

void ScriptHost::Bell() { sounds_.emplace_back(kBellRecord); }

std::string ScreenDump(const Program& p, const ScriptHost& host) {
  return ScreenDump(p.console.screen(), host.sounds(), host.graphicsMode());
}

namespace {

ScriptSession RunScriptOn(std::unique_ptr<ScriptHost> host, BackupStore backups) {
  ScriptSession session;
  session.host = std::move(host);
  // The program holds a bare pointer to the host. ScriptSession declares host before program, so
  // the program is destroyed first.
  session.program = std::make_unique<Program>(session.host.get());
  session.program->backups = std::move(backups);
  try {
    session.exitCode = RunProgram(*session.program);
    session.endedByItself = true;
  } catch (const ScriptExhausted&) {
    session.exitCode = 0;
  }
  session.program->console.SyncHardwareCursor();
  return session;
}

}  // namespace

ScriptSession RunScript(std::vector<KeyToken> tokens, BackupStore backups) {
  return RunScriptOn(std::make_unique<ScriptHost>(std::move(tokens)), std::move(backups));
}

ScriptSession RunScript(std::unique_ptr<KeyTokenReader> reader, BackupStore backups) {
  return RunScriptOn(std::make_unique<ScriptHost>(std::move(reader)), std::move(backups));
}

ScriptSession RunScript(std::string_view keys) { return RunScript(ParseKeyTokens(keys)); }

ScriptSession RunScript(std::string_view keys, int pollInterval) {
  auto host = std::make_unique<ScriptHost>(ParseKeyTokens(keys));
  host->SetPollInterval(pollInterval);
  return RunScriptOn(std::move(host), {});
}

}  // namespace k1804

namespace k1804 {

bool WriteScriptPng(const Program& p, const ScriptHost& host, const std::string& path,
                    std::string& error) {
  if (host.graphicsMode()) return WritePng(path, p.graphics.frame(), error);
  return WriteTextScreenPng(path, p.console.screen(), error);
}

}  // namespace k1804
