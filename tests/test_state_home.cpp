// Every test, and every program a test starts, keeps its backups in a
// directory of its own instead of the user's home.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct TestStateHome {
  TestStateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "k1804-state-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    setenv("XDG_STATE_HOME", path.c_str(), 1);
    owner = getpid();
  }
  ~TestStateHome() {
    // Forked children (death tests) leave the directory to their parent.
    if (getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
  pid_t owner = 0;
};

const TestStateHome gTestStateHome;

}  // namespace
