#include "cli/commands.h"

namespace k1804 {

void RegisterListingCommands(CLI::App&, int&) {}  // not built yet

}  // namespace k1804
