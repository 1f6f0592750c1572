// Saving never loses a file: full disks (injected, and real on a small mounted
// file system), missing rights (as the user nobody), owners, groups and links,
// file-size limits, long names, loops of links, a deleted working directory.
#include <fcntl.h>
#include <grp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backups/backup_store.h"
#include "files/file_commands.h"
#include "machine/k04_format.h"
#include "files_test_support.h"
#include "hosts/script/script_host.h"

namespace k1804 {
namespace {

using namespace files_testing;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// ---- helpers ----

struct FileFacts {
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
  mode_t mode = 0;
  ino_t inode = 0;
};

FileFacts Facts(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_nlink, st.st_mode & 07777, st.st_ino};
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs body in a child process, as the user nobody when asked; the child's
// exit code, or 128 + the signal that ended it.
int InChild(const std::function<int()>& body, bool asNobody = false) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
         ::setresuid(kNobody, kNobody, kNobody) != 0))
      ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int AsNobody(const std::function<int()>& body) { return InChild(body, true); }

#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user and own files as one"

void Chown(const fs::path& path, uid_t owner, gid_t group) {
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path << ": " << std::strerror(errno);
}

// The first piece of the error message on the screen shown before key n, or "".
std::string ErrorBefore(const KeyHost& host, size_t key) {
  const TextScreen& s = ScreenBeforeKey(host, key);
  if (TextAt(s, 30, 13, 8) != " ОШИБКА ") return "";
  std::string text = TextAt(s, 22, 15, 26);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string LastError(const KeyHost& host) {
  return host.shown.empty() ? "" : ErrorBefore(host, host.shown.size() - 1);
}

std::string Typed(const std::string& name) { return "Del Del Del Del Del \"" + name + "\" Enter"; }

// A microprogram in memory that takes all 16 addresses (1,536 bytes).
void FillMemory(Program& p) {
  for (int a = 0; a < kAddresses; ++a) p.store.ControlStore[a][a % kCellsPerWord] = 1;
  FindLastUsedRow(p.store);
}

std::string Saved(const Program& p) {
  return FormatK04(p.store.ControlStore, p.store.LastUsedAddress);
}

// A full disk at the seam: writes and reservations beyond the budget fail.
class FullDisk : public FaultyFileSystem {
 public:
  int ownerError = 0;         // SetOwner fails with it
  bool foreignFresh = false;  // a file the saver creates belongs to someone else than the old one
  int permissionsError = 0;   // SetPermissions fails with it

  int Reserve(int fd, uint64_t size) override {
    if (writeBudget != SIZE_MAX && size > writeBudget) return writeError;
    return FileSystem::Reserve(fd, size);
  }
  int SetOwner(int fd, unsigned owner, unsigned group) override {
    return ownerError ? ownerError : FileSystem::SetOwner(fd, owner, group);
  }
  int SetPermissions(int fd, unsigned permissions) override {
    return permissionsError ? permissionsError : FileSystem::SetPermissions(fd, permissions);
  }
  int FileStat(int fd, DiskStat& stat) override {
    const int error = FileSystem::FileStat(fd, stat);
    if (!error && foreignFresh) stat.owner += 1;
    return error;
  }
};

// ---- the paths of a save, each against a full disk at the seam ----

struct SavePath {
  const char* what;
  std::function<void(const fs::path& file, FullDisk& disk)> arrange;
};

const std::vector<SavePath>& SavePaths() {
  static const std::vector<SavePath> paths = {
      {"a fresh file renamed over the old one", [](const fs::path&, FullDisk&) {}},
      {"a file of two links, written in place",
       [](const fs::path& file, FullDisk&) {
         fs::create_hard_link(file, file.parent_path() / "link");
       }},
      {"a directory that takes no new file",
       [](const fs::path&, FullDisk& disk) {
         disk.openError = EACCES;
         disk.openFailText = ".k1804-";
       }},
      {"a file whose owner the saver cannot give",
       [](const fs::path&, FullDisk& disk) {
         disk.foreignFresh = true;
         disk.ownerError = EPERM;
       }},
      {"a file whose rights the fresh one cannot take",
       [](const fs::path&, FullDisk& disk) { disk.permissionsError = EPERM; }},
  };
  return paths;
}

TEST(SaveSafety, AFullDiskLeavesTheOldContentsOnEveryPath) {
  const std::string old = "the student's work";
  const std::string fresh(300, '1');
  for (const SavePath& path : SavePaths()) {
    for (size_t budget : {size_t{0}, size_t{100}}) {
      SCOPED_TRACE(std::string(path.what) + ", room for " + std::to_string(budget) + " bytes");
      ScratchDir dir;
      const fs::path file = dir / "p.k04";
      WriteBytes(file, old);
      auto disk = std::make_shared<FullDisk>();
      path.arrange(file, *disk);
      disk->writeBudget = budget;
      disk->writeError = ENOSPC;
      const std::vector<std::string> names = Names(dir.path());
      const FileFacts before = Facts(file);
      DosFileServices dos(disk);
      EXPECT_EQ(dos.ReplaceFileContents(file, fresh), dos::WriteFault);
      EXPECT_EQ(ReadBytes(file), old);
      EXPECT_EQ(Names(dir.path()), names);  // no temporary file left
      EXPECT_EQ(Facts(file).links, before.links);
    }
  }
}

TEST(SaveSafety, EveryPathWritesTheWholeNewContents) {
  for (const SavePath& path : SavePaths()) {
    SCOPED_TRACE(path.what);
    ScratchDir dir;
    const fs::path file = dir / "p.k04";
    WriteBytes(file, std::string(2000, '0'));  // longer than the new contents: cut to length
    auto disk = std::make_shared<FullDisk>();
    path.arrange(file, *disk);
    const std::vector<std::string> names = Names(dir.path());
    const FileFacts before = Facts(file);
    DosFileServices dos(disk);
    EXPECT_EQ(dos.ReplaceFileContents(file, "1\r\n0\r\n"), dos::Ok);
    EXPECT_EQ(ReadBytes(file), "1\r\n0\r\n");
    EXPECT_EQ(Names(dir.path()), names);
    EXPECT_EQ(Facts(file).links, before.links);
    if (before.links > 1) {
      EXPECT_EQ(ReadBytes(dir / "link"), "1\r\n0\r\n");
    }
  }
}

TEST(SaveSafety, RightsThatCannotBeCopiedKeepTheOldFile) {
  ScratchDir dir;
  const fs::path file = dir / "p.k04";
  WriteBytes(file, "old");
  ::chmod(file.c_str(), 0640);
  const FileFacts before = Facts(file);
  auto disk = std::make_shared<FullDisk>();
  disk->permissionsError = EPERM;
  DosFileServices dos(disk);
  EXPECT_EQ(dos.ReplaceFileContents(file, "1\r\n"), dos::Ok);
  EXPECT_EQ(ReadBytes(file), "1\r\n");
  const FileFacts after = Facts(file);
  EXPECT_EQ(after.inode, before.inode);  // written in place, not renamed over
  EXPECT_EQ(after.mode, 0640u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"p.k04"});
}

// ---- a real full disk ----

// A small file system mounted for the test: a tmpfs, or an ext2 image of
// 1 KiB blocks on a loop device (where a k04 file spans several blocks, so
// that writing one in place can run out of room half way).
class SmallDisk {
 public:
  enum class Kind { Tmpfs, Ext2 };
  explicit SmallDisk(Kind kind) : kind_(kind) {
    char pattern[] = "/tmp/k1804-disk-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    base_ = pattern;
    ::chmod(base_.c_str(), 0755);  // mkdtemp's 0700 would keep nobody out
    root_ = base_ / "mnt";
    fs::create_directory(root_);
    if (kind == Kind::Tmpfs) {
      if (::mount("k1804-test", root_.c_str(), "tmpfs", 0, "size=64k,mode=1777") != 0)
        why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    } else {
      const std::string image = (base_ / "disk.img").string();
      const std::string command = "truncate -s 1M '" + image +
                                  "' && mkfs.ext2 -q -F -m 0 -b 1024 '" + image +
                                  "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" +
                                  root_.string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0)
        why_ = "cannot make and loop-mount an ext2 image here (mkfs.ext2, loop devices, root)";
    }
    mounted_ = why_.empty();
    if (mounted_) ::chmod(root_.c_str(), 01777);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!base_.empty()) fs::remove_all(base_, ignored);
  }
  const std::string& whyNot() const { return why_; }
  bool mounted() const { return mounted_; }
  Kind kind() const { return kind_; }
  const fs::path& root() const { return root_; }

  // Takes every free block.
  void Fill() {
    const int fd = ::open((root_ / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string chunk(4096, 'f');
    for (size_t size : {size_t{4096}, size_t{1024}, size_t{1}})
      while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::fsync(fd);
    ::close(fd);
    const std::string one = "x";
    const int probe = ::open((root_ / "probe").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(probe, 0);
    EXPECT_LT(::write(probe, one.data(), 1), 1) << "the disk still takes a byte";
    ::close(probe);
    ::unlink((root_ / "probe").c_str());
  }

 private:
  Kind kind_;
  fs::path base_, root_;
  std::string why_;
  bool mounted_ = false;
};

class RealFullDisk : public ::testing::TestWithParam<SmallDisk::Kind> {};

TEST_P(RealFullDisk, ASaveFailsWithTheOldFileWholeOrSucceedsWhole) {
  SmallDisk disk(GetParam());
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path plain = disk.root() / "plain.k04";
  const fs::path linked = disk.root() / "linked.k04";
  const fs::path shared = disk.root() / "shared";  // a directory nobody may add to
  const std::string old(500, '0');
  WriteBytes(plain, old);
  WriteBytes(linked, old);
  fs::create_hard_link(linked, disk.root() / "other-link.k04");
  fs::create_directory(shared);
  WriteBytes(shared / "work.k04", old);
  ::chmod((shared / "work.k04").c_str(), 0666);
  ::chmod(shared.c_str(), 0755);
  disk.Fill();
  const std::vector<std::string> names = Names(disk.root());

  Program probe(nullptr);
  FillMemory(probe);
  const std::string fresh = Saved(probe);
  ASSERT_EQ(fresh.size(), 1536u);
  FileSystem system;
  // Either nothing changed or everything did; never a part.
  auto check = [&](const fs::path& file, int error, bool mustFail) {
    SCOPED_TRACE(file.string());
    if (error == 0) {
      EXPECT_FALSE(mustFail) << "saved onto a full disk";
      EXPECT_EQ(ReadBytes(file), fresh);
    } else {
      EXPECT_EQ(error, ENOSPC) << std::strerror(error);
      EXPECT_EQ(ReadBytes(file), old);
    }
  };
  const bool blocksOfOneKib = disk.kind() == SmallDisk::Kind::Ext2;
  check(plain, ReplaceFileSafely(system, plain, fresh).code, true);
  check(linked, ReplaceFileSafely(system, linked, fresh).code, blocksOfOneKib);
  EXPECT_EQ(Facts(linked).links, 2u);
  EXPECT_EQ(Names(disk.root()), names);
  if (::geteuid() == 0) {
    // As a user who may rewrite the file but add nothing beside it.
    const int error = AsNobody(
        [&] { return ReplaceFileSafely(system, shared / "work.k04", fresh).code; });
    check(shared / "work.k04", error, blocksOfOneKib);
    EXPECT_EQ(Names(shared), std::vector<std::string>{"work.k04"});
  }

  // F2 through the program: the message, the memory kept.
  FilesSession session;
  session.p.files.dos.SetWorkingDirectory(disk.root());
  FillMemory(session.p);
  session.p.files.FileUnnamed = false;
  session.p.files.CurrentFileName = "plain.k04";
  ASSERT_TRUE(session.Run("Space", SaveFile));
  EXPECT_EQ(ErrorBefore(session.host, 0), "   Критическая ошибка");
  EXPECT_EQ(ReadBytes(plain), old);
  EXPECT_EQ(Saved(session.p), fresh);

  // asm -o onto an existing k04 file: the reason, exit code 2, the file kept.
  const fs::path listing = fs::temp_directory_path() /
                           ("k1804-listing-" + std::to_string(::getpid()) + ".txt");
  WriteBytes(listing, "CA=CONT D=5\nCA=CONT D=6\n");
  const std::string command = "'" K1804_BINARY "' asm '" + listing.string() + "' -o '" +
                              plain.string() + "' 2>'" + listing.string() + ".err'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadBytes(listing.string() + ".err"),
            "k1804 asm: cannot write " + plain.string() + ": No space left on device\n");
  EXPECT_EQ(ReadBytes(plain), old);
  fs::remove(listing);
  fs::remove(listing.string() + ".err");
}

// Runs k1804 with the arguments in dir; its exit code and its stderr.
std::pair<int, std::string> RunK1804In(const fs::path& dir, const std::string& arguments) {
  const fs::path err = fs::temp_directory_path() /
                       ("k1804-err-" + std::to_string(::getpid()) + ".txt");
  const std::string command = "cd '" + dir.string() + "' && '" K1804_BINARY "' " + arguments +
                              " >/dev/null 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  std::string message = ReadBytes(err);
  fs::remove(err);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, message};
}

// Every writer of the program on a full disk: the picture, the screen dump,
// the listing, a restored backup and a new backup each fail with the reason,
// and whatever was at the target (a file, a link to one) stays as it was,
// with no file left beside it.
TEST_P(RealFullDisk, EveryWriterKeepsWhatWasThere) {
  SmallDisk disk(GetParam());
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path root = disk.root();
  const std::string old(3000, 'o');
  for (const char* name : {"screen.png", "screen.txt", "listing.txt", "restored.k04"})
    WriteBytes(root / name, old);
  fs::create_symlink("screen.png", root / "link.png");
  WriteBytes(root / "small.k04", "1\r\n");
  const fs::path state = root / "state";
  BackupStore store(state);
  ASSERT_EQ(store.Write(std::string(64, '1'), "A.k04"), BackupStore::Outcome::Written);
  const std::vector<BackupInfo> before = store.List();
  disk.Fill();
  const std::vector<std::string> names = Names(root);

  struct Case {
    const char* what;
    std::string arguments;
    const char* target;
  } cases[] = {
      {"picture", "script --keys 'Space' --png screen.png", "screen.png"},
      {"picture through a link", "script --keys 'Space' --png link.png", "screen.png"},
      {"screen dump", "script --keys 'Space' --screen screen.txt", "screen.txt"},
      {"listing", "dis small.k04 -o listing.txt", "listing.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [code, message] = RunK1804In(root, c.arguments);
    EXPECT_EQ(code, 2);
    EXPECT_THAT(message, ::testing::HasSubstr("No space left on device"));
    EXPECT_EQ(ReadBytes(root / c.target), old);
    EXPECT_TRUE(fs::is_symlink(root / "link.png"));
    EXPECT_EQ(Names(root), names) << "nothing left beside";
  }
  Result written;
  EXPECT_FALSE((written = WriteBackupTo(before.front(), root / "restored.k04", true)).ok());
  EXPECT_THAT(written.message, ::testing::HasSubstr("No space left on device"));
  EXPECT_EQ(ReadBytes(root / "restored.k04"), old);
  EXPECT_EQ(store.Write(std::string(1500, '1'), "B.k04"), BackupStore::Outcome::Failed);
  EXPECT_THAT(store.FailureNote(), ::testing::HasSubstr("No space left on device"));
  EXPECT_EQ(store.List().size(), before.size());
  EXPECT_EQ(Names(root), names);
}

INSTANTIATE_TEST_SUITE_P(Disks, RealFullDisk,
                         ::testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext2),
                         [](const auto& test) {
                           return test.param == SmallDisk::Kind::Tmpfs ? "tmpfs" : "ext2";
                         });

// ---- owners, groups, links and rights ----

TEST(SaveSafety, OwnerGroupAndLinksAreKept) {
  SKIP_UNLESS_ROOT();
  ScratchDir dir;
  FileSystem system;
  // A student's file saved by root keeps its owner, group and mode.
  const fs::path student = dir / "student.k04";
  WriteBytes(student, "old");
  Chown(student, kNobody, kNogroup);
  ::chmod(student.c_str(), 0640);
  ASSERT_EQ(ReplaceFileSafely(system, student, "new").code, 0);
  FileFacts after = Facts(student);
  EXPECT_EQ(after.owner, kNobody);
  EXPECT_EQ(after.group, kNogroup);
  EXPECT_EQ(after.mode, 0640u);
  EXPECT_EQ(ReadBytes(student), "new");

  // A file of two links stays one file of two links.
  const fs::path linked = dir / "linked.k04";
  WriteBytes(linked, "old");
  fs::create_hard_link(linked, dir / "second.k04");
  const FileFacts before = Facts(linked);
  ASSERT_EQ(ReplaceFileSafely(system, linked, "new").code, 0);
  after = Facts(linked);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.links, 2u);
  EXPECT_EQ(ReadBytes(dir / "second.k04"), "new");

  // Root's file that nobody may write, saved by nobody: written in place,
  // still root's.
  ::chmod(dir.path().c_str(), 0777);
  const fs::path roots = dir / "roots.k04";
  WriteBytes(roots, "old");
  ::chmod(roots.c_str(), 0666);
  const FileFacts rootsBefore = Facts(roots);
  EXPECT_EQ(AsNobody([&] { return ReplaceFileSafely(system, roots, "new").code; }), 0);
  after = Facts(roots);
  EXPECT_EQ(after.owner, 0u);
  EXPECT_EQ(after.group, rootsBefore.group);
  EXPECT_EQ(after.inode, rootsBefore.inode);
  EXPECT_EQ(after.mode, 0666u);
  EXPECT_EQ(ReadBytes(roots), "new");
  for (const std::string& name : Names(dir.path()))
    EXPECT_EQ(name.find(".k1804-"), std::string::npos) << name;
}

TEST(SaveSafety, RightsTheSaverLacksRefuseTheSaveAndKeepTheFile) {
  SKIP_UNLESS_ROOT();
  ScratchDir dir;
  ::chmod(dir.path().c_str(), 0777);
  FileSystem system;
  const fs::path locked = dir / "locked.k04";
  WriteBytes(locked, "old");
  ::chmod(locked.c_str(), 0644);  // root's, readable only
  EXPECT_EQ(AsNobody([&] { return ReplaceFileSafely(system, locked, "new").code; }), EACCES);
  EXPECT_EQ(ReadBytes(locked), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"locked.k04"});
  // The same through asm -o, with its reason.
  WriteBytes(dir / "prog.txt", "CA=CONT\n");
  const std::string command =
      "cd '" + dir.path().string() +
      "' && setpriv --reuid=nobody --regid=nogroup --clear-groups '" K1804_BINARY
      "' asm prog.txt -o locked.k04 2>err";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
  EXPECT_EQ(ReadBytes(dir / "err"), "k1804 asm: cannot write locked.k04: Permission denied\n");
  EXPECT_EQ(ReadBytes(locked), "old");
}

// A directory nobody may list but may search (mode 311): a file opened by
// its name.
TEST(SaveSafety, ADirectoryThatCannotBeListedOpensANameAsTyped) {
  SKIP_UNLESS_ROOT();
  ScratchDir dir;
  const fs::path hidden = dir / "hidden";
  WriteBytes(hidden / "prog.k04", "1\r\n");
  ::chmod(hidden.c_str(), 0311);
  const int loaded = AsNobody([&] {
    FilesSession session;
    session.p.files.dos.SetWorkingDirectory(dir.path());
    if (!session.Run(Typed("hidden/prog"), OpenFileDialog)) return 10;
    for (size_t i = 0; i < session.host.shown.size(); ++i)
      if (!ErrorBefore(session.host, i).empty()) return 11;
    return session.p.store.ControlStore[0][0] == 1 && !session.p.files.FileUnnamed ? 0 : 12;
  });
  EXPECT_EQ(loaded, 0) << "10: waited for a key, 11: a message, 12: not loaded";
  ::chmod(hidden.c_str(), 0755);
}

TEST(SaveSafety, ADirectoryThatCannotBeListedAtTheSeam) {
  FilesSession session;
  WriteBytes(session.dir / "prog.k04", "1\r\n");
  session.InstallFaults()->listError = EACCES;
  DirectorySearch search;
  FoundEntry entry;
  // Exactly as typed: other spellings need the listing.
  EXPECT_EQ(session.p.files.dos.FindFirstEntry("prog.k04", attr::AnyFile, search, entry), dos::Ok);
  EXPECT_EQ(entry.DiskName, "prog.k04");
  EXPECT_EQ(session.p.files.dos.FindFirstEntry("none.k04", attr::AnyFile, search, entry),
            dos::NoMoreFiles);
  EXPECT_EQ(session.p.files.dos.FindFirstEntry("*.k04", attr::AnyFile, search, entry),
            dos::AccessDenied);  // a pattern still needs the listing
  ASSERT_TRUE(session.Run(Typed("prog"), OpenFileDialog));
  EXPECT_EQ(session.p.store.ControlStore[0][0], 1);
}

// ---- signals, names, paths ----

TEST(SaveSafety, AFileSizeLimitFailsTheSaveAndKeepsTheProgram) {
  ScratchDir dir;
  const std::string old = "1\r\n";
  WriteBytes(dir / "work.k04", old);
  const int result = InChild([&] {
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
    FilesSession session;
    session.p.files.dos.SetWorkingDirectory(dir.path());
    FillMemory(session.p);
    const std::string fresh = Saved(session.p);
    session.p.files.FileUnnamed = false;
    session.p.files.CurrentFileName = "work.k04";
    if (!session.Run("Space", SaveFile)) return 21;
    if (ErrorBefore(session.host, 0) != "   Критическая ошибка") return 22;
    return Saved(session.p) == fresh ? 0 : 23;
  });
  EXPECT_EQ(result, 0) << "128 + " << result - 128 << ": ended by a signal";
  EXPECT_EQ(ReadBytes(dir / "work.k04"), old);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"work.k04"});
}

TEST(SaveSafety, NamesUpToTheLongestSaveBack) {
  ScratchDir dir;
  DosFileServices dos;
  // 255 bytes of Latin letters, and 254 of two-byte Cyrillic ones.
  std::string cyrillic;
  while (cyrillic.size() < 250) cyrillic += "ж";
  for (const std::string& name : {std::string(251, 'a') + ".k04", cyrillic + ".k04"}) {
    SCOPED_TRACE(name.size());
    const fs::path file = dir / name;
    WriteBytes(file, "old");
    EXPECT_EQ(dos.ReplaceFileContents(file, "new"), dos::Ok);
    EXPECT_EQ(ReadBytes(file), "new");
    fs::remove(file);
  }
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(SaveSafety, SaveAsOntoALoopOfLinksIsAPathNotFound) {
  FilesSession session;
  FillMemory(session.p);
  fs::create_symlink("LOOP.k04", session.dir / "LOOP.k04");
  ASSERT_TRUE(session.Run(Typed("LOOP") + " Space", SaveAsDialog));
  EXPECT_EQ(LastError(session.host), "  Маршрут не найден !!!");
  EXPECT_TRUE(fs::is_symlink(session.dir / "LOOP.k04"));
  EXPECT_EQ(fs::read_symlink(session.dir / "LOOP.k04"), "LOOP.k04");
  EXPECT_TRUE(session.p.files.FileUnnamed);
}

// With the working directory deleted, a relative name leads nowhere: nothing
// is written into "/" or anywhere else.
TEST(SaveSafety, ADeletedWorkingDirectoryIsAPathNotFound) {
  class NoWorkingDirectory : public FaultyFileSystem {
    fs::path WorkingDirectory() override { return {}; }
  };
  FilesSession session;
  session.p.files.dos = DosFileServices(std::make_shared<NoWorkingDirectory>());
  FillMemory(session.p);
  const std::string name = "K1804-NOWHERE-" + std::to_string(::getpid());
  ASSERT_TRUE(session.Run(Typed(name) + " Space", SaveAsDialog));
  EXPECT_EQ(LastError(session.host), "  Маршрут не найден !!!");
  ASSERT_TRUE(session.Run(Typed(name) + " Space", OpenFileDialog));
  EXPECT_EQ(LastError(session.host), "  Маршрут не найден !!!");
  EXPECT_FALSE(fs::exists("/" + name + ".k04"));

  // And for real, in a process whose directory is removed under it.
  ScratchDir dir;
  const int result = InChild([&] {
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) return 30;
    KeyHost host;
    Program p(&host);
    FillMemory(p);
    host.SetKeys(Typed(name) + " Space");
    try {
      SaveAsDialog(p);
    } catch (const SessionEnded&) {
      return 31;
    }
    return LastError(host) == "  Маршрут не найден !!!" ? 0 : 32;
  });
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists("/" + name + ".k04"));
  EXPECT_TRUE(Names(dir.path()).empty());
}

TEST(SaveSafety, ANameWithABackslashOpensFromTheBrowser) {
  FilesSession session;
  WriteBytes(session.dir / "a\\b.k04", "1\r\n");
  ASSERT_TRUE(session.Run("Enter Enter", OpenFileDialog));  // "*.k04", the only entry
  EXPECT_EQ(session.p.store.ControlStore[0][0], 1);
  EXPECT_FALSE(session.p.files.FileUnnamed);
  for (size_t i = 0; i < session.host.shown.size(); ++i)
    EXPECT_EQ(ErrorBefore(session.host, i), "");
  // F2 writes it back, into that file.
  session.p.store.ControlStore[0][1] = 1;
  FindLastUsedRow(session.p.store);
  ASSERT_TRUE(session.Run("", SaveFile));
  EXPECT_EQ(ReadBytes(session.dir / "a\\b.k04"), Saved(session.p));
  EXPECT_EQ(Names(session.dir.path()), std::vector<std::string>{"a\\b.k04"});
}

// ---- messages ----

TEST(FileMessages, ABadScriptTokenOfMegabytesIsCut) {
  std::string letters(39, 'x');  // the cut falls inside the first "ж" and moves before it
  for (int i = 0; i < 500'000; ++i) letters += "ж";
  for (const std::string& token : {std::string(2'000'000, 'x'), letters}) {
    try {
      ParseKeyTokens(token);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      EXPECT_LT(what.size(), 120u) << what.substr(0, 200);
      EXPECT_NE(
          what.find("xxxxxxxx...' (" + std::to_string(token.size()) + " bytes): unknown key name"),
          std::string::npos)
          << what.substr(0, 200);
    }
  }
  // A short one stays whole.
  EXPECT_THROW(
      {
        try {
          ParseKeyTokens("F99");
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "bad key token 'F99': unknown key name");
          throw;
        }
      },
      std::invalid_argument);
}

TEST(FileMessages, ScriptFilesThatFailGiveTheirReasons) {
  ScratchDir dir;
  WriteBytes(dir / "old.txt", "the old screen");
  struct Case {
    std::string arguments, message;
  };
  const Case cases[] = {
      {"--keys-file .", "k1804 script: cannot read .: Is a directory\n"},
      {"--keys-file none", "k1804 script: cannot open none: No such file or directory\n"},
      {"--keys Esc --screen nodir/screen.txt",
       "k1804 script: cannot write nodir/screen.txt: No such file or directory\n"},
      {"--keys Esc --screen old.txt/", "k1804 script: cannot write old.txt/: Not a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string command = "cd '" + dir.path().string() + "' && '" K1804_BINARY "' script " +
                                c.arguments + " 2>err >/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    EXPECT_EQ(ReadBytes(dir / "err"), c.message);
  }
  EXPECT_EQ(ReadBytes(dir / "old.txt"), "the old screen");
}

TEST(FileMessages, AStartThatIsNoNumberSaysSo) {
  ScratchDir dir;
  WriteBytes(dir / "p.k04", "1\r\n");
  const std::string command = "'" K1804_BINARY "' run '" + (dir / "p.k04").string() +
                              "' --start x 2>'" + (dir / "err").string() + "' >/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ReadBytes(dir / "err").find("--start: 'x' is not a number"), std::string::npos)
      << ReadBytes(dir / "err");
}

// A device at the picture's path is the user's own target: written into,
// never removed or replaced, even when the write fails (a node of the full
// device, as root can make one).
TEST(SaveSafety, APictureOntoADeviceKeepsTheDevice) {
  SKIP_UNLESS_ROOT();
  ScratchDir dir;
  if (::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  const auto [code, message] = RunK1804In(dir.path(), "script --keys 'Space' --png full");
  EXPECT_EQ(code, 2);
  EXPECT_THAT(message, ::testing::HasSubstr("No space left on device"));
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "full").c_str(), &st), 0) << "the device node is gone";
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"full"});
}

}  // namespace
}  // namespace k1804
