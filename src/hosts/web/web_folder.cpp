#include "hosts/web/web_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string_view>
#include <system_error>

// The page's side (web/library_k1804.js). Each returns 0, or non-zero when
// IndexedDB failed; its own failures also reach the page, which says what
// happened.
extern "C" {
int k1804_folder_mount(const char* mountPoint);
int k1804_folder_populate(const char* mountPoint);
int k1804_folder_store(const char* path);
int k1804_folder_rename(const char* from, const char* to);
int k1804_folder_remove(const char* path);
int k1804_folder_seed();
}

namespace k1804 {
namespace {

// What the program hears when the browser's storage refuses a change: the
// write of a full disk failed.
int StorageResult(int page) { return page == 0 ? 0 : ENOSPC; }

}  // namespace

void MountWebFolder() {
  k1804_folder_mount(kWebFolder);
  k1804_folder_mount(kWebStateFolder);
  ::chdir(kWebFolder);
}

bool ReadWebFolder(const std::function<void()>& whenRefused) {
  const bool stored = k1804_folder_populate(kWebFolder) == 0;
  if (!stored) whenRefused();
  if (stored) k1804_folder_populate(kWebStateFolder);
  // Refused or not, the visit starts with the examples.
  k1804_folder_seed();
  return stored;
}

bool InWebFolder(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::current_path(error);
  if (error) base = kWebFolder;
  const std::filesystem::path full = (path.is_absolute() ? path : base / path).lexically_normal();
  const std::string_view text = full.native();
  const std::string_view folder = kWebFolder;
  return text.substr(0, folder.size()) == folder &&
         (text.size() == folder.size() || text[folder.size()] == '/');
}

int WebFolderFileSystem::Open(const std::filesystem::path& path, int flags, unsigned mode,
                              int& fd) {
  if (!InWebFolder(path)) return ENOENT;
  const int error = FileSystem::Open(path, flags, mode, fd);
  if (error == 0 && (flags & O_ACCMODE) != O_RDONLY)
    open_[fd] = OpenFile{path, (flags & (O_CREAT | O_TRUNC)) != 0};
  return error;
}

int WebFolderFileSystem::Write(int fd, const void* data, size_t size, size_t& done) {
  const int error = FileSystem::Write(fd, data, size, done);
  if (auto it = open_.find(fd); it != open_.end() && done > 0) it->second.changed = true;
  return error;
}

// The close writes the file through. Emscripten's own fsync would sync the
// whole folder, making this tab's idea of it the truth and deleting what
// other tabs saved meanwhile.
int WebFolderFileSystem::Sync(int) { return 0; }

int WebFolderFileSystem::Close(int fd) {
  const int error = FileSystem::Close(fd);
  const auto it = open_.find(fd);
  if (it == open_.end()) return error;
  const OpenFile file = it->second;
  open_.erase(it);
  if (error || !file.changed) return error;
  return StorageResult(k1804_folder_store(file.path.c_str()));
}

int WebFolderFileSystem::SetPermissions(int fd, unsigned permissions) {
  const int error = FileSystem::SetPermissions(fd, permissions);
  if (auto it = open_.find(fd); it != open_.end() && !error) it->second.changed = true;
  return error;
}

int WebFolderFileSystem::Rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  if (!InWebFolder(from) || !InWebFolder(to)) return ENOENT;
  if (const int error = FileSystem::Rename(from, to)) return error;
  return StorageResult(k1804_folder_rename(from.c_str(), to.c_str()));
}

int WebFolderFileSystem::Unlink(const std::filesystem::path& path) {
  if (!InWebFolder(path)) return ENOENT;
  if (const int error = FileSystem::Unlink(path)) return error;
  return StorageResult(k1804_folder_remove(path.c_str()));
}

int WebFolderFileSystem::ListDirectory(const std::filesystem::path& path,
                                       std::vector<std::string>& names) {
  if (!InWebFolder(path)) return ENOENT;
  // Another tab may have saved or deleted a file meanwhile. A refusal leaves
  // the folder as this page knows it.
  k1804_folder_populate(kWebFolder);
  return FileSystem::ListDirectory(path, names);
}

}  // namespace k1804
