#pragma once
// What the stress scenarios share: a scratch directory the process works in
// for the length of a test, sessions of the whole program with its invariants
// checked at every key, the screen of the last wait, and memory figures.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz/program_session.h"
#include "hosts/script/script_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define K1804_STRESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K1804_STRESS_ASAN 1
#endif
#endif

#ifdef K1804_STRESS_ASAN
// The sanitizer's allocator keeps the figures (glibc's mallinfo sees none of
// it); declared here, as GCC ships no header for its interface.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace k1804::stress {

namespace fs = std::filesystem;
using fuzzing::RunChecked;
using fuzzing::SessionReport;
using fuzzing::SessionSetup;

// A fresh directory under the system's temporary directory that the process
// works in until the end of the test; the old working directory comes back
// even when the test fails.
class WorkingTree {
 public:
  WorkingTree() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "k1804-stress-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::current_path(root_);
  }
  ~WorkingTree() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  WorkingTree(const WorkingTree&) = delete;
  WorkingTree& operator=(const WorkingTree&) = delete;

  const fs::path& root() const { return root_; }

 private:
  fs::path previous_;
  fs::path root_;
};

inline void PutFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FileBytes(const fs::path& path) { return fuzzing::ReadWholeFile(path); }

// A k04 file of one microinstruction given as listing fields.
inline std::string K04(std::string_view fields) {
  return fuzzing::K04FromListing(std::string(fields) + "\n");
}

// The whole program on the keys, in the working directory, on the real file
// system unless one is given; the invariants of the fuzz target hold at every
// key or the test dies with the one that broke.
inline SessionReport Session(std::string_view keys, std::shared_ptr<FileSystem> files = nullptr,
                             std::function<void(fuzzing::CheckingHost&)> prepare = {}) {
  SessionSetup setup;
  setup.workDir = fs::current_path();
  setup.files = std::move(files);
  setup.keepScreen = true;
  setup.prepare = std::move(prepare);
  return RunChecked(ParseKeyTokens(keys), setup);
}

// Row 1 to 25 of a screen dump, as UTF-8 text.
inline std::string ScreenRow(const SessionReport& r, int row) {
  size_t start = 0;
  for (int i = 1; i < row; ++i) start = r.screen.find('\n', start) + 1;
  return r.screen.substr(start, r.screen.find('\n', start) - start);
}

inline bool ScreenShows(const SessionReport& r, std::string_view utf8) {
  return r.screen.substr(0, r.screen.find("\n\n")).find(utf8) != std::string::npos;
}

// Cells of one row of the memory as "0101…".
inline std::string RowBits(const MemoryWords& memory, int address) {
  std::string bits;
  for (int8_t cell : memory[address]) bits += std::to_string(cell);
  return bits;
}

// Bytes the allocator holds for the program right now.
inline size_t BytesInUse() {
#ifdef K1804_STRESS_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// Resident set size of the process in kilobytes.
inline long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Five Del keys clear the starting text "*.k04" of the file-name field.
constexpr std::string_view kClearField = " Del Del Del Del Del ";

}  // namespace k1804::stress
