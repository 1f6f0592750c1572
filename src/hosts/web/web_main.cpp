// The program in a web page: the page host, the folder in IndexedDB, the
// backups beside it, and the hooks the page offers to tests
// (window.k1804.dump()).
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "editor/startup.h"
#include "hosts/web/web_folder.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_keys.h"
#include "hosts/common/screen_dump.h"
#include "machine/k04_format.h"
#include "machine/control_store.h"
#include "program/program.h"

namespace {

k1804::WebHost* theHost = nullptr;
k1804::Program* theProgram = nullptr;

// The memory as the file it was last opened from or saved to would give it.
bool MemoryMatchesFile(const k1804::Program& p) {
  using namespace k1804;
  if (p.files.FileUnnamed || p.files.CurrentFileDiskPath.empty()) return false;
  std::FILE* file = std::fopen(p.files.CurrentFileDiskPath.c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, got);
  std::fclose(file);
  const K04Numbers parsed = ParseK04(bytes);
  const size_t count = std::min(parsed.numbers.size(),
                                static_cast<size_t>(kAddresses) * kCellsPerWord);
  MemoryWords fromFile{};
  for (size_t a = 0; a * kCellsPerWord < count; ++a)
    StoreK04Address(fromFile, static_cast<int>(a), parsed.numbers, count);
  return fromFile == p.store.ControlStore;
}

}  // namespace

extern "C" {

// A key pressed on the page. The page decides itself which keys it keeps
// from the browser (under Asyncify a call into a sleeping program cannot
// return an answer).
EMSCRIPTEN_KEEPALIVE void k1804_key(const char* key, const char* code, int modifiers) {
  if (theHost) k1804::PushDomKey(key, code, modifiers, theHost->inbox());
}

// The screen dump of the script host, of the screen as it stands.
EMSCRIPTEN_KEEPALIVE const char* k1804_dump() {
  static std::string dump;
  if (!theHost || !theProgram) return "";
  dump = k1804::ScreenDump(theProgram->console.screen(), theHost->sounds(),
                           theHost->graphicsMode());
  return dump.c_str();
}

// 1 when leaving the page would lose work: the memory holds rows that differ
// from the file last opened or saved (or there is no such file).
EMSCRIPTEN_KEEPALIVE int k1804_unsaved() {
  if (!theProgram) return 0;
  k1804::MicroprogramStore copy = theProgram->store;
  if (!k1804::FindLastUsedRow(copy)) return 0;  // nothing to lose
  return MemoryMatchesFile(*theProgram) ? 0 : 1;
}

// The cycles of automatic runs so far, for the benchmark.
EMSCRIPTEN_KEEPALIVE double k1804_polled_cycles() { return theHost ? theHost->polledCycles() : 0; }

}  // extern "C"

int main() {
  using namespace k1804;
  MountWebFolder();
  ::setenv("XDG_STATE_HOME", kWebStateFolder, 1);
  // Both outlive main(): the page keeps showing (and dumping) the last screen.
  auto* host = new WebHost();
  auto* program = new Program(host);
  program->files.dos.SetFileSystem(std::make_shared<WebFolderFileSystem>());
  // The folder is read once the first screen is up, so that it comes at once.
  host->WhenFirstShown([program] {
    const bool stored = ReadWebFolder([] {
      EM_ASM({
        Module.k1804Folder.refused = true;
        Module.k1804Page.storageRefused();
      });
    });
    program->backups = stored ? BackupStore::FromEnvironment() : BackupStore();
    EM_ASM({ Module.k1804Page.folderRead(); });
  });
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
