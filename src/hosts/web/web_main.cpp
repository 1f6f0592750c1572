// The program in a web page: the page host, the folder in IndexedDB, and the
// hooks the page offers to tests (window.k1804.dump()).
#include <emscripten.h>

#include <memory>
#include <string>

#include "editor/startup.h"
#include "hosts/web/web_folder.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "hosts/common/screen_dump.h"
#include "program/program.h"

namespace {

k1804::WebHost* theHost = nullptr;
k1804::Program* theProgram = nullptr;

}  // namespace

extern "C" {

// A key pressed on the page; returns 1 when the program takes it (the page
// then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int k1804_key(const char* key, const char* code, int modifiers) {
  if (!theHost) return 0;
  return k1804::PushDomKey(key, code, modifiers, theHost->inbox()) ? 1 : 0;
}

// The screen dump of the script host, of the screen as it stands.
EMSCRIPTEN_KEEPALIVE const char* k1804_dump() {
  static std::string dump;
  if (!theHost || !theProgram) return "";
  dump = k1804::ScreenDump(theProgram->console.screen(), theHost->sounds(),
                           theHost->graphicsMode());
  return dump.c_str();
}

// The host's poll count, for the benchmark of an automatic run.
EMSCRIPTEN_KEEPALIVE double k1804_polls() { return theHost ? theHost->polls() : 0; }

}  // extern "C"

int main() {
  using namespace k1804;
  OpenWebFolder([] {
    EM_ASM({
      Module.k1804Folder.refused = true;
      Module.k1804Page.storageRefused();
    });
  });
  // Both outlive main(): the page keeps showing (and dumping) the last screen.
  auto* host = new WebHost();
  auto* program = new Program(host);
  program->files.dos.SetFileSystem(std::make_shared<WebFolderFileSystem>());
  theHost = host;
  theProgram = program;
  int code = 0;
  try {
    code = RunProgram(*program);
  } catch (const SessionEnded& ended) {
    code = ended.exitCode;
  }
  program->console.SyncHardwareCursor();
  host->EndSession(program->console.screen());
  return code;
}
