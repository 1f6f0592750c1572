#include "cli/commands.h"

namespace k1804 {

void RegisterRunCommand(CLI::App&, int&) {}  // not built yet

}  // namespace k1804
