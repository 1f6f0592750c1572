#pragma once
// The program's working folder in the browser: the file system of the page
// (Emscripten's, in memory) with every change written through to IndexedDB
// at once, one file at a time, and the folder read afresh from IndexedDB
// before each listing, so that a reload, a closed tab or a second tab loses
// no saved file.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "file_services/dos_files.h"

namespace k1804 {

// Where the folder is mounted in the page's file system.
constexpr const char* kWebFolder = "/k1804";
// The page's state directory (XDG_STATE_HOME): the backups of the memory,
// kept in IndexedDB beside the folder.
constexpr const char* kWebStateFolder = "/k1804-state";

// Mounts the folder and the state directory and makes the folder the working
// directory; they stay empty until ReadWebFolder.
void MountWebFolder();
// Fills both from IndexedDB and, on the first visit, the folder with the
// examples and the labs' start files. false: IndexedDB refused, and
// whenRefused was called before the first visit's files went in (the folder
// then lives for this visit only).
bool ReadWebFolder(const std::function<void()>& whenRefused);

// True for a path inside the folder (relative paths from the working
// directory), by its words alone.
bool InWebFolder(const std::filesystem::path& path);

// Paths outside the folder are refused as a directory that does not exist
// (Emscripten's file system would take them, and lose them at a reload).
// The browser refusing a write (full, an aborted transaction) reaches the
// program as a full disk.
class WebFolderFileSystem final : public FileSystem {
 public:
  int Open(const std::filesystem::path& path, int flags, unsigned mode, int& fd) override;
  int Write(int fd, const void* data, size_t size, size_t& done) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int SetPermissions(int fd, unsigned permissions) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int ListDirectory(const std::filesystem::path& path, std::vector<std::string>& names) override;

 private:
  struct OpenFile {
    std::filesystem::path path;
    bool changed = false;
  };
  std::map<int, OpenFile> open_;
};

}  // namespace k1804
