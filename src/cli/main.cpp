// k1804: the interactive simulator, or one of its batch commands.
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/help_language.h"
#include "cli/usage.h"
#include "editor/startup.h"
#include "platform/end_signal.h"
#include "platform/host.h"

#include "hosts/terminal/terminal_host.h"
#ifdef K1804_WINDOW_MODULE
#include "hosts/window/window_module.h"
#endif

namespace k1804 {
namespace {

#ifdef K1804_WINDOW_MODULE
#ifndef K1804_MODULE_DIR
#define K1804_MODULE_DIR "lib/k1804"
#endif
// The module lies beside the program in the build, or in the module
// directory below the installation's root (bin/..) when installed.
std::unique_ptr<Host> LoadWindowHost(std::string& whyNot) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string lastError = "the window module " + std::string(kWindowModuleName) + " was not found";
  for (const std::filesystem::path& candidate :
       {self.parent_path() / kWindowModuleName,
        self.parent_path().parent_path() / K1804_MODULE_DIR / kWindowModuleName}) {
    if (!std::filesystem::exists(candidate, ec)) continue;
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      lastError = dlerror();
      continue;
    }
    auto make = reinterpret_cast<MakeWindowHostFunction>(dlsym(module, kWindowModuleEntry));
    if (!make) {
      lastError = dlerror();
      continue;
    }
    // The module stays loaded for the rest of the process.
    std::unique_ptr<Host> host(make(&whyNot));
    return host;
  }
  whyNot = lastError;
  return nullptr;
}
#endif

std::unique_ptr<Host> MakeHost(const std::string& ui, PictureChoice picture, std::string& whyNot) {
#ifdef K1804_WINDOW_MODULE
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (ui == "window" || (ui.empty() && display)) {
    auto host = LoadWindowHost(whyNot);
    if (host || ui == "window") return host;
  }
#else
  if (ui == "window") {
    whyNot = "this build of k1804 has no window host (SDL2 was not found when it was built)";
    return nullptr;
  }
#endif
  return MakeTerminalHost(whyNot, picture);
}

// A word that ends in .k04 (any case) or names a file that exists.
bool IsStartFile(const std::string& word) {
  if (word.size() >= 4) {
    std::string ext = word.substr(word.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".k04") return true;
  }
  std::error_code ec;
  return std::filesystem::exists(word, ec) && !std::filesystem::is_directory(word, ec);
}

// The file to open at start: the first word that is neither an option, nor
// an option's value, nor a command, when it is a file; it is taken out of the
// words, so that whatever else is left is judged as usual (a word that is no
// command and no file: the nearest command suggested, exit 2).
std::string TakeStartFile(const CLI::App& app, std::vector<char*>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string word = args[i];
    if (word.empty() || word[0] == '-') continue;
    const std::string before = args[i - 1];
    if ((before == "--ui" || before == "--picture")) continue;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
      if (sub->get_name() == word) return {};
    if (!IsStartFile(word)) return {};
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    return word;
  }
  return {};
}

// --picture, else K1804_PICTURE, else auto; false for a name not known.
bool TakePictureChoice(const std::string& option, PictureChoice& choice) {
  if (!option.empty()) return ParsePictureChoice(option, choice);
  const char* env = std::getenv("K1804_PICTURE");
  if (env == nullptr || *env == 0) return true;
  if (ParsePictureChoice(env, choice)) return true;
  std::cerr << "k1804: K1804_PICTURE=" << env << " is not one of " << kPictureChoiceNames << "\n";
  return false;
}

int RunInteractive(const std::string& ui, PictureChoice picture, const std::string& startFile) {
  std::string whyNot;
  std::unique_ptr<Host> host = MakeHost(ui, picture, whyNot);
  if (!host) {
    std::cerr << "k1804: cannot start the " << (ui.empty() ? "user interface" : ui) << ": "
              << whyNot << "\n";
    return 1;
  }
  auto program = std::make_unique<Program>(host.get());
  program->backups = BackupStore::FromEnvironment();
  const int code = RunProgram(*program, startFile);
  host->EndSession(program->console.screen());
  ReportBackupFailure(program->backups);
  // A hang-up or termination ended the session as F10 does; the program
  // still ends by that signal.
  RaiseNotedEndSignal();
  return code;
}

}  // namespace
}  // namespace k1804

int main(int argc, char** argv) {
  using namespace k1804;
  CLI::App app{"k1804 - a teaching simulator of a microprogrammed K1804 bit-slice processor"};
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", VersionLine(), "Print the version and exit");
  std::string ui;
  app.add_option("--ui", ui, "Where to run: terminal or window (default: the window when a display is there)")
      ->check(CLI::IsMember({"terminal", "window"}));
  std::string picture;
  app.add_option("--picture", picture,
                 "How a terminal shows the diagrams: auto, kitty, sixel, iterm, symbols or text "
                 "(default: $K1804_PICTURE, else auto)")
      ->check(CLI::IsMember({"auto", "kitty", "sixel", "iterm", "symbols", "text"}));
  app.footer("k1804 [--ui ...] [--picture ...] FILE.k04 starts with that microprogram opened.");
  int exitCode = 0;
  RegisterRunCommand(app, exitCode);
  RegisterCheckCommand(app, exitCode);
  RegisterListingCommands(app, exitCode);
  RegisterScriptCommand(app, exitCode);
  RegisterBackupCommands(app, exitCode);
  LocalizeHelp(app, HelpLanguageFromEnvironment());
  std::vector<char*> args(argv, argv + argc);
  const std::string startFile = TakeStartFile(app, args);
  const int parsed = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
  if (parsed >= 0) return parsed == 0 ? exitCode : parsed;
  PictureChoice choice = PictureChoice::Auto;
  if (!TakePictureChoice(picture, choice)) return kUsageError;
  return RunInteractive(ui, choice, startFile);
}
