// k1804: the interactive simulator, or one of its batch commands.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/usage.h"
#include "editor/startup.h"
#include "hosts/common/end_signal.h"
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
    return exit_code::kFailed;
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
  InteractiveOptions options;
  const int code = RunCommandLine(argc, argv, options);
  if (code >= 0) return code;
  PictureChoice choice = PictureChoice::Auto;
  if (!TakePictureChoice(options.picture, choice)) return kUsageError;
  return RunInteractive(options.ui, choice, options.startFile);
}
