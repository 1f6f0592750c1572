#pragma once
// What the file tests share: a host that types keys and remembers the screens
// it was shown, a scratch directory, and a file system that can fail on cue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "program/program.h"
#include "hosts/script/script_host.h"
#include "key_host.h"
#include "platform/cp866.h"
#include "file_services/dos_files.h"
#include "screen/primitives.h"

namespace k1804::files_testing {

namespace fs = std::filesystem;

using testing::KeyHost;

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("k1804-files-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / fs::path(std::string(name)); }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

inline std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The real file system with faults to order.
class FaultyFileSystem : public FileSystem {
 public:
  // Writes succeed until this many bytes have gone out, then fail with errno.
  size_t writeBudget = SIZE_MAX;
  int writeError = EIO;
  int syncError = 0;
  int renameError = 0;
  int listError = 0;
  int readError = 0;
  size_t readBudget = SIZE_MAX;
  // Open fails with this errno for paths that contain openFailText.
  int openError = 0;
  std::string openFailText;
  size_t bytesWritten = 0;

  int Open(const fs::path& path, int flags, unsigned mode, int& fd) override {
    if (openError && path.native().find(openFailText) != std::string::npos) return openError;
    return FileSystem::Open(path, flags, mode, fd);
  }
  int Write(int fd, const void* data, size_t size, size_t& done) override {
    const size_t room = writeBudget - std::min(writeBudget, bytesWritten);
    if (room == 0) {
      done = 0;
      return writeError;
    }
    const int error = FileSystem::Write(fd, data, std::min(size, room), done);
    bytesWritten += done;
    return error;
  }
  int Read(int fd, void* buffer, size_t size, size_t& done) override {
    if (readBudget == 0 && readError) {
      done = 0;
      return readError;
    }
    const int error = FileSystem::Read(fd, buffer, std::min(size, readBudget), done);
    if (readBudget != SIZE_MAX) readBudget -= done;
    return error;
  }
  int Sync(int fd) override { return syncError ? syncError : FileSystem::Sync(fd); }
  int Rename(const fs::path& from, const fs::path& to) override {
    return renameError ? renameError : FileSystem::Rename(from, to);
  }
  int ListDirectory(const fs::path& path, std::vector<std::string>& names) override {
    return listError ? listError : FileSystem::ListDirectory(path, names);
  }
};

// A program on a KeyHost whose file services work in a scratch directory.
struct FilesSession {
  KeyHost host;
  Program p{&host};
  ScratchDir dir;

  FilesSession() {
    p.files.dos.SetWorkingDirectory(dir.path());
    SetColors(p.console, color::White, p.editor.ScreenBackground);
  }

  // Runs a procedure on the keys; false when it was still waiting for a key
  // after the last one.
  bool Run(std::string_view keys, const std::function<void(Program&)>& procedure) {
    host.SetKeys(keys);
    try {
      procedure(p);
      return true;
    } catch (const SessionEnded&) {
      return false;
    }
  }

  std::shared_ptr<FaultyFileSystem> InstallFaults() {
    auto faults = std::make_shared<FaultyFileSystem>();
    p.files.dos.SetFileSystem(faults);
    return faults;
  }

  const TextScreen& screen() const { return p.console.screen(); }
};

// Characters of a screen row as UTF-8, columns and rows 1-based.
inline std::string TextAt(const TextScreen& s, int column, int row, int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += static_cast<char>(s.at(column - 1 + i, row - 1).character);
  return Cp866ToUtf8(bytes);
}

inline uint8_t AttrAt(const TextScreen& s, int column, int row) {
  return s.at(column - 1, row - 1).attribute;
}

// The screens shown while waiting for the n-th key (0-based), in order.
inline const TextScreen& ScreenBeforeKey(const KeyHost& host, size_t n) { return host.shown.at(n); }

}  // namespace k1804::files_testing
