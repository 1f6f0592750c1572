#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/commands.h"
#include "hosts/script/script_host.h"

namespace k1804 {
namespace {

struct ScriptOptions {
  std::string keys;
  std::string keysFile;
  std::string screenPath;
  std::string pngPath;
};

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

int RunScriptCommand(const ScriptOptions& options) {
  std::string keys = options.keys;
  if (!options.keysFile.empty() && !ReadWholeFile(options.keysFile, keys)) {
    std::cerr << "k1804 script: cannot read " << options.keysFile << "\n";
    return 2;
  }
  std::vector<KeyToken> tokens;
  try {
    tokens = ParseKeyTokens(keys);
  } catch (const std::invalid_argument& e) {
    std::cerr << "k1804 script: " << e.what() << "\n";
    return 2;
  }
  ScriptSession session = RunScript(std::move(tokens));
  if (!options.screenPath.empty() && !WriteWholeFile(options.screenPath, session.Dump())) {
    std::cerr << "k1804 script: cannot write " << options.screenPath << "\n";
    return 2;
  }
  if (!options.pngPath.empty()) {
    std::string error;
    if (!WriteScriptPng(*session.program, *session.host, options.pngPath, error)) {
      std::cerr << "k1804 script: " << error << "\n";
      return 2;
    }
  }
  return session.endedByItself ? session.exitCode : 0;
}

}  // namespace

void RegisterScriptCommand(CLI::App& app, int& exitCode) {
  auto options = std::make_shared<ScriptOptions>();
  CLI::App* cmd = app.add_subcommand(
      "script", "Run the whole program on a list of keys and dump the final screen");
  auto* keys = cmd->add_option("--keys", options->keys, "Key tokens, e.g. \"F5 F6 F6 Esc\"");
  auto* file = cmd->add_option("--keys-file", options->keysFile, "Read the key tokens from a file");
  keys->excludes(file);
  cmd->add_option("--screen", options->screenPath, "Write the screen dump (UTF-8 text) here");
  cmd->add_option("--png", options->pngPath, "Write the screen as a PNG image here");
  cmd->callback([options, &exitCode] { exitCode = RunScriptCommand(*options); });
}

}  // namespace k1804
