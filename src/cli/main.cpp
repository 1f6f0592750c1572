// k1804: the interactive simulator, or one of its batch commands.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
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

std::unique_ptr<Host> MakeHost(const std::string& ui, std::string& whyNot) {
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
  return MakeTerminalHost(whyNot);
}

int RunInteractive(const std::string& ui) {
  std::string whyNot;
  std::unique_ptr<Host> host = MakeHost(ui, whyNot);
  if (!host) {
    std::cerr << "k1804: cannot start the " << (ui.empty() ? "user interface" : ui) << ": "
              << whyNot << "\n";
    return 1;
  }
  auto program = std::make_unique<Program>(host.get());
  program->backups = BackupStore::FromEnvironment();
  const int code = RunProgram(*program);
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
  int exitCode = 0;
  RegisterRunCommand(app, exitCode);
  RegisterCheckCommand(app, exitCode);
  RegisterListingCommands(app, exitCode);
  RegisterScriptCommand(app, exitCode);
  RegisterBackupCommands(app, exitCode);
  const int parsed = ParseCommandLine(app, argc, argv);
  if (parsed >= 0) return parsed == 0 ? exitCode : parsed;
  return RunInteractive(ui);
}
