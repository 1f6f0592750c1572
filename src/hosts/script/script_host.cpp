#include "hosts/script/script_host.h"

#include <charconv>
#include <map>
#include <stdexcept>

#include "editor/startup.h"
#include "platform/cp866.h"
#include "png/png_image.h"

namespace k1804 {
namespace {

// Thrown when the program asks for a key and none is left.
struct ScriptExhausted {};

constexpr long kDefaultIdlePolls = 10'000'000;

const std::map<std::string_view, uint8_t>& ExtendedKeyNames() {
  static const std::map<std::string_view, uint8_t> names = {
      {"F1", scan::F1},     {"F2", scan::F2},     {"F3", scan::F3},       {"F4", scan::F4},
      {"F5", scan::F5},     {"F6", scan::F6},     {"F7", scan::F7},       {"F8", scan::F8},
      {"F9", scan::F9},     {"F10", scan::F10},   {"C-F1", scan::CtrlF1}, {"Up", scan::Up},
      {"Down", scan::Down}, {"Left", scan::Left}, {"Right", scan::Right}, {"Home", scan::Home},
      {"End", scan::End},   {"PgUp", scan::PgUp}, {"PgDn", scan::PgDn},   {"Ins", scan::Ins},
      {"Del", scan::Del}};
  return names;
}

const std::map<std::string_view, uint8_t>& PlainKeyNames() {
  static const std::map<std::string_view, uint8_t> names = {
      {"Enter", key::Enter}, {"Esc", key::Esc},        {"Space", key::Space},
      {"Tab", key::Tab},     {"Bksp", key::Backspace}};
  return names;
}

// A token as a message shows it, quoted: a long one (a file of megabytes
// without a blank) cut to its beginning, with its length.
std::string QuotedToken(std::string_view token) {
  constexpr size_t kShown = 40;
  if (token.size() <= kShown) return "'" + std::string(token) + "'";
  size_t cut = kShown;
  while (cut > 0 && (static_cast<uint8_t>(token[cut]) & 0xC0) == 0x80) --cut;  // not inside a letter
  return "'" + std::string(token.substr(0, cut)) + "...' (" + std::to_string(token.size()) +
         " bytes)";
}

[[noreturn]] void BadToken(std::string_view token, std::string_view why) {
  throw std::invalid_argument("bad key token " + QuotedToken(token) + ": " + std::string(why));
}

long ParseNumber(std::string_view token, std::string_view digits, long max) {
  long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value < 0 || value > max)
    BadToken(token, "expected a number from 0 to " + std::to_string(max));
  return value;
}

uint8_t CharacterByte(std::string_view token, char32_t cp) {
  const uint8_t b = UnicodeToCp866(cp);
  if (b == 0 && cp != 0) BadToken(token, "no such character in code page 866");
  return b;
}

// A quoted text starting at text[pos] (the opening quote); returns its keys.
void ParseQuotedText(std::string_view text, size_t& pos, std::vector<KeyToken>& out) {
  const size_t start = pos++;
  while (pos < text.size() && text[pos] != '"') {
    if (text[pos] == '\\' && pos + 1 < text.size() && (text[pos + 1] == '"' || text[pos + 1] == '\\'))
      ++pos;
    const char32_t cp = DecodeUtf8(text, pos);
    out.push_back({{CharacterByte(text.substr(start, pos - start), cp)}, 0});
  }
  if (pos >= text.size()) BadToken(text.substr(start), "unterminated text");
  ++pos;  // closing quote
}

KeyToken ParseWord(std::string_view token) {
  if (auto it = ExtendedKeyNames().find(token); it != ExtendedKeyNames().end())
    return {{0, it->second}, 0};
  if (auto it = PlainKeyNames().find(token); it != PlainKeyNames().end()) return {{it->second}, 0};
  if (token.starts_with("Byte:"))
    return {{static_cast<uint8_t>(ParseNumber(token, token.substr(5), 255))}, 0};
  if (token.starts_with("Idle:")) {
    const long n = ParseNumber(token, token.substr(5), 1'000'000'000'000L);
    return {{}, n == 0 ? 1 : n};
  }
  size_t pos = 0;
  const char32_t cp = DecodeUtf8(token, pos);
  if (pos != token.size() || cp == 0xFFFD) BadToken(token, "unknown key name");
  return {{CharacterByte(token, cp)}, 0};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<KeyToken> ParseKeyTokens(std::string_view text) {
  std::vector<KeyToken> tokens;
  size_t pos = 0;
  while (pos < text.size()) {
    if (IsBlank(text[pos])) {
      ++pos;
      continue;
    }
    if (text[pos] == '"') {
      ParseQuotedText(text, pos, tokens);
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    tokens.push_back(ParseWord(text.substr(start, pos - start)));
  }
  return tokens;
}

ScriptHost::ScriptHost(std::vector<KeyToken> tokens)
    : tokens_(std::move(tokens)), idleThreshold_(kDefaultIdlePolls) {}

bool ScriptHost::EnterGraphics() {
  if (!graphicsAvailable_) return false;
  graphics_ = true;
  return true;
}

void ScriptHost::LeaveGraphics() { graphics_ = false; }

bool ScriptHost::TypeNextKey(KeyQueue& keys) {
  while (next_ < tokens_.size() && tokens_[next_].idlePolls > 0)
    idleThreshold_ = tokens_[next_++].idlePolls;
  if (next_ >= tokens_.size()) return false;
  for (uint8_t b : tokens_[next_].bytes) keys.PushByte(b);
  ++next_;
  emptyPolls_ = 0;
  idleThreshold_ = kDefaultIdlePolls;
  return true;
}

void ScriptHost::WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) {
  if (!keys.Empty()) return;
  if (timeout.count() != 0) {
    if (!TypeNextKey(keys)) throw ScriptExhausted{};
    return;
  }
  ++emptyPolls_;
  while (next_ < tokens_.size() && tokens_[next_].idlePolls > 0)
    idleThreshold_ = tokens_[next_++].idlePolls;
  if (emptyPolls_ < idleThreshold_) return;
  if (!TypeNextKey(keys)) throw ScriptExhausted{};
}

void ScriptHost::Beep(int hz, int ms) {
  sounds_.push_back(" " + std::to_string(hz) + "/" + std::to_string(ms));
}

void ScriptHost::Bell() { sounds_.push_back(" bell"); }

std::string ScreenDump(const Program& p, const ScriptHost& host) {
  const TextScreen& screen = p.console.screen();
  std::string out;
  for (const auto& row : screen.cells) {
    for (const Cell& cell : row) AppendUtf8(out, Cp866ToUnicode(cell.character));
    out += '\n';
  }
  out += '\n';
  static const char hex[] = "0123456789ABCDEF";
  for (const auto& row : screen.cells) {
    for (const Cell& cell : row) {
      out += hex[cell.attribute >> 4];
      out += hex[cell.attribute & 15];
    }
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.cursorColumn + 1) + " " +
         std::to_string(screen.cursorRow + 1) + (screen.cursorVisible ? " on" : " off") + "\n";
  out += "beeps";
  for (const std::string& s : host.sounds()) out += s;
  out += "\n";
  out += host.graphicsMode() ? "mode graphics\n" : "mode text\n";
  return out;
}

ScriptSession RunScript(std::vector<KeyToken> tokens) {
  ScriptSession session;
  session.host = std::make_unique<ScriptHost>(std::move(tokens));
  session.program = std::make_unique<Program>(session.host.get());
  try {
    session.exitCode = RunProgram(*session.program);
    session.endedByItself = true;
  } catch (const ScriptExhausted&) {
    session.exitCode = 0;
  }
  session.program->console.SyncHardwareCursor();
  return session;
}

ScriptSession RunScript(std::string_view keys) { return RunScript(ParseKeyTokens(keys)); }

}  // namespace k1804

namespace k1804 {

bool WriteScriptPng(const Program& p, const ScriptHost& host, const std::string& path,
                    std::string& error) {
  if (host.graphicsMode()) return WritePng(path, p.graphics.frame(), error);
  return WriteTextScreenPng(path, p.console.screen(), error);
}

}  // namespace k1804
