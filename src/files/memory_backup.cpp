#include "files/memory_backup.h"

#include "machine/k04_format.h"
#include "platform/cp866.h"

namespace k1804 {

void BackUpMemory(Program& p) {
  if (!p.backups.on()) return;
  // A copy: the memory's own LastUsedAddress is the business of the commands
  // that use it.
  MicroprogramStore store = p.store;
  if (!FindLastUsedRow(store)) return;  // nothing to lose
  const std::string shown = p.files.FileUnnamed ? std::string("noname00.k04")
                                                : p.files.CurrentFileName;
  p.backups.Write(FormatK04(store.ControlStore, store.LastUsedAddress), Cp866ToUtf8(shown));
}

}  // namespace k1804
