// The automatic backups of the memory: the store on its own, the moments the
// program writes one, and the backups and restore commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>

#include "backups/backup_store.h"
#include "files_test_support.h"
#include "hosts/script/script_host.h"
#include "test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;
using ::testing::HasSubstr;

// The k04 file of the rows given, each as its rightmost cells ("11" = cells 30 and 31 set).
std::string K04Rows(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& bits : rows)
    for (int c = 0; c < 32; ++c) {
      // Lines the text up with the right end of the row: for "11" k is c - 30, so cells 30 and 31
      // are set. A negative k gives 0, so an empty string makes a row of 32 zeros. Each cell takes
      // a line of three bytes, 96 bytes a row.
      const int k = c - (32 - static_cast<int>(bits.size()));
      s += (k >= 0 && bits[k] == '1' ? "1" : "0") + std::string("\r\n");
    }
  return s;
}

// Gives the digits highest first, so 2 becomes "10" and 0 becomes an empty string. The tests use
// it to turn a counter into a memory that differs from its neighbours.
std::string Binary(int value) {
  std::string bits;
  for (; value > 0; value /= 2) bits.insert(bits.begin(), value % 2 ? '1' : '0');
  return bits;
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  // With an error code a missing folder yields an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename());
  // Directory order is unspecified, so the names are sorted to compare them with fixed lists.
  // Hidden temporaries are among them and would show up as leftovers.
  std::sort(names.begin(), names.end());
  return names;
}

// A clock that stands still until moved.
struct TestClock {
  std::time_t now = 1767323045;  // 2026-01-02 03:04:05 UTC
  BackupStore::Clock Function() {
    // The function reads this object at each call, so moving now also moves the time of stores
    // already made. The clock must outlive them.
    return [this] { return now; };
  }
};

// Local time as UTC for the duration of a test.
class UtcZone {
 public:
  UtcZone() {
    // An unset TZ and an empty one mean different things, so had_ records whether there was a
    // value at all.
    if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
    setenv("TZ", "UTC", 1);
    // The C library takes up the changed variable for local time here, and again in the
    // destructor.
    tzset();
  }
  ~UtcZone() {
    had_ ? setenv("TZ", saved_.c_str(), 1) : unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// --- the store ---------------------------------------------------------------

TEST(BackupStore, WritesEachNewMemoryOnceAndCountsWithinTheSecond) {
  ScratchDir dir;
  TestClock clock;
  BackupStore store(dir / "state" / "k1804" / "backups", clock.Function());
  using Outcome = BackupStore::Outcome;
  EXPECT_EQ(store.Write(K04Rows({"1"}), "noname00.k04"), Outcome::Written);
  EXPECT_EQ(store.Write(K04Rows({"1"}), "noname00.k04"), Outcome::Unchanged);
  EXPECT_EQ(store.Write(K04Rows({"1"}), "OTHER.k04"), Outcome::Unchanged)
      << "only the memory counts";
  // Same second, other memory: the count at the end of the stamp goes from 000 to 001.
  EXPECT_EQ(store.Write(K04Rows({"1", "1"}), "A.k04"), Outcome::Written);
  // A new second starts the count at 000 again.
  clock.now += 1;
  EXPECT_EQ(store.Write(K04Rows({"", "", "1"}), "B.k04"), Outcome::Written);
  // Three written memories give three pairs of files; the two unchanged writes left nothing
  // behind.
  EXPECT_EQ(FileNames(store.folder()),
            (std::vector<std::string>{"20260102-030405-000.k04", "20260102-030405-000.name",
                                      "20260102-030405-001.k04", "20260102-030405-001.name",
                                      "20260102-030406-000.k04", "20260102-030406-000.name"}));
  EXPECT_EQ(ReadBytes(store.folder() / "20260102-030405-001.k04"), K04Rows({"1", "1"}));
  // The store made the missing parent folders itself, and the backup folder is open to its owner
  // alone.
  EXPECT_EQ(fs::status(store.folder()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(store.FailureNote(), "");

  // The stamps are in UTC but the listing shows local time, so the zone is fixed before the lines
  // are compared.
  UtcZone utc;
  const std::vector<BackupInfo> list = store.List();
  ASSERT_EQ(list.size(), 3u);
  // The third field counts rows up to the last one with a set cell: two empty rows and then "1"
  // make 3. The newest backup comes first.
  EXPECT_EQ(BackupListingLine(1, list[0]), "1  2026-01-02 03:04:06  3  B.k04");
  EXPECT_EQ(BackupListingLine(2, list[1]), "2  2026-01-02 03:04:05  2  A.k04");
  EXPECT_EQ(BackupListingLine(3, list[2]), "3  2026-01-02 03:04:05  1  noname00.k04");
}

TEST(BackupStore, KeepsTheNewest200) {
  ScratchDir dir;
  TestClock clock;
  BackupStore store(dir.path(), clock.Function());
  for (int i = 0; i < kBackupsKept; ++i) {
    // Each backup gets its own second, so the stamps rise with i.
    clock.now += 1;
    // The memory has to change at each turn, or Write would answer Unchanged and the folder would
    // not fill up.
    ASSERT_EQ(store.Write(K04Rows({Binary(i + 1)}), "x"), BackupStore::Outcome::Written);
  }
  const std::string oldest = store.List().back().stamp;
  EXPECT_EQ(FileNames(dir.path()).size(), 2u * kBackupsKept);
  clock.now += 1;
  // One more than the limit. The loop stored the numbers 1 to 200, so 1000 is a new memory; its
  // arrival pushes out number 1, and number 2 becomes the oldest.
  ASSERT_EQ(store.Write(K04Rows({Binary(1000)}), "x"), BackupStore::Outcome::Written);
  const std::vector<BackupInfo> list = store.List();
  ASSERT_EQ(list.size(), static_cast<size_t>(kBackupsKept));
  EXPECT_EQ(ReadBytes(list.front().file), K04Rows({Binary(1000)}));
  EXPECT_EQ(ReadBytes(list.back().file), K04Rows({Binary(2)}))
      << "the second oldest is now the oldest";
  // Both files of the dropped backup must go, or a name without its backup would remain.
  EXPECT_FALSE(fs::exists(dir / (oldest + ".k04")));
  EXPECT_FALSE(fs::exists(dir / (oldest + ".name")));
  EXPECT_EQ(FileNames(dir.path()).size(), 2u * kBackupsKept);
}

TEST(BackupStore, ListsOnlyCompleteBackupsAndComparesWithTheNewestOnDisk) {
  ScratchDir dir;
  TestClock clock;
  // Two stores on one folder stand for two sessions running at the same time.
  BackupStore first(dir.path(), clock.Function());
  BackupStore second(dir.path(), clock.Function());
  ASSERT_EQ(first.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Written);
  // Another session writes the same second: the count goes on, and its
  // memory is the newest for both.
  ASSERT_EQ(second.Write(K04Rows({Binary(2)}), "B.k04"), BackupStore::Outcome::Written);
  // The last memory this store wrote itself was "1", so Unchanged shows that it compares with the
  // newest backup on disk and not with its own last write.
  EXPECT_EQ(first.Write(K04Rows({Binary(2)}), "A.k04"), BackupStore::Outcome::Unchanged);
  EXPECT_EQ(first.List().front().stamp, "20260102-030405-001");

  // Half-written (temporary) files, foreign files and a name without its
  // backup are never listed; a backup without a name shows "?"; a name that
  // would steer the terminal is shown tamed.
  WriteBytes(dir / ".tmp-k1804-1-1", K04Rows({"111"}));
  WriteBytes(dir / "20260102-030500-000.k04.tmp", K04Rows({"111"}));
  WriteBytes(dir / "notes.txt", "x");
  WriteBytes(dir / "20260102-030600-000.name", "lost\n");
  // An empty k04 file is not a complete backup, even with a name file beside it.
  WriteBytes(dir / "20260102-030402-000.k04", "");
  WriteBytes(dir / "20260102-030402-000.name", "empty\n");
  WriteBytes(dir / "20260102-030400-000.k04", K04Rows({"", "101"}));
  WriteBytes(dir / "20260102-030401-000.k04", K04Rows({"1"}));
  // The escape byte must come out as "?" in the listing, while the printable rest of the name
  // stays.
  WriteBytes(dir / "20260102-030401-000.name", "\x1b[2Jevil\n");
  std::vector<std::string> shown;
  for (const BackupInfo& b : first.List())
    shown.push_back(b.stamp + " " + std::to_string(b.rows) + " " + b.name);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "20260102-030405-001 1 B.k04", "20260102-030405-000 1 A.k04",
                       "20260102-030401-000 1 ?[2Jevil", "20260102-030400-000 2 ?"}));
}

TEST(BackupStore, AFolderThatCannotBeWrittenIsNotedOnce) {
  ScratchDir dir;
  // A regular file where a folder is needed makes the write fail for the superuser too, which
  // missing permissions would not.
  WriteBytes(dir / "file", "x");
  BackupStore underAFile(dir / "file" / "k1804" / "backups");
  EXPECT_EQ(underAFile.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Failed);
  EXPECT_EQ(underAFile.Write(K04Rows({Binary(2)}), "A.k04"), BackupStore::Outcome::Failed);
  // Two failures are gathered into one note with their number; a single failure, as below, has no
  // number.
  EXPECT_EQ(underAFile.FailureNote(), "k1804: the memory could not be backed up (2 times): " +
                                          (dir / "file" / "k1804" / "backups").string() +
                                          ": Not a directory");
  // A store that never had a folder still counts as failing and gives the reason it was made with.
  BackupStore nowhere = BackupStore::Unavailable("neither XDG_STATE_HOME nor HOME is set");
  EXPECT_EQ(nowhere.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Failed);
  EXPECT_EQ(nowhere.FailureNote(),
            "k1804: the memory could not be backed up: neither XDG_STATE_HOME nor HOME is set");
  // A default store is switched off: Write does nothing, and that is no failure to report.
  BackupStore off;
  EXPECT_EQ(off.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Off);
  EXPECT_EQ(off.FailureNote(), "");
}

// The backups go through the file-system seam that saves use, so the faults
// a save meets can be put in their way: each fails the write with its reason,
// leaves no half backup, and the next write after the fault succeeds.
TEST(BackupStore, FaultsOfTheFileSystemFailTheWriteAndLeaveNoHalfBackup) {
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> fault;
    const char* reason;
  };
  // The budget of 17 bytes is exactly the name file: "A.k04" and its line end are 6, "sequence 1"
  // and its line end 11. The next byte would belong to the k04 file, so the fault falls between
  // the two files of one backup.
  const std::vector<Case> cases = {
      {"full disk at once", [](FaultyFileSystem& f) { f.writeBudget = 0, f.writeError = ENOSPC; },
       "No space left on device"},
      // The name file ("A.k04\nsequence 1\n") goes out whole, the k04 file fails.
      {"full disk after the name",
       [](FaultyFileSystem& f) { f.writeBudget = 17, f.writeError = ENOSPC; },
       "No space left on device"},
      {"folder unreadable", [](FaultyFileSystem& f) { f.listError = EACCES; }, "Permission denied"},
      // The k04 file's temporary (".STAMP.k04.k1804-...") cannot be made.
      {"backup refused after the name",
       [](FaultyFileSystem& f) { f.openError = EACCES, f.openFailText = ".k04."; },
       "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The test shares this object with the store, so faults set here reach a store that already
    // exists.
    auto files = std::make_shared<FaultyFileSystem>();
    TestClock clock;
    BackupStore store(dir / "backups", clock.Function(), files);
    c.fault(*files);
    EXPECT_EQ(store.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Failed);
    EXPECT_EQ(store.FailureNote(), "k1804: the memory could not be backed up: " +
                                       (dir / "backups").string() + ": " + c.reason);
    // In the cases where the name file was already complete, it has to be taken away again. A
    // folder that was never made also counts as empty here.
    EXPECT_THAT(FileNames(dir / "backups"), ::testing::IsEmpty()) << "no half backup is left";

    *files = FaultyFileSystem{};
    EXPECT_EQ(store.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Written);
    // The failed attempt used up no number: the clock has not moved, and the stamp still ends in
    // 000.
    EXPECT_EQ(FileNames(dir / "backups"),
              (std::vector<std::string>{"20260102-030405-000.k04", "20260102-030405-000.name"}));
  }
}

TEST(BackupStore, ListAndRestoreMeetTheFileSystemsFaults) {
  ScratchDir dir;
  auto files = std::make_shared<FaultyFileSystem>();
  // Nothing below depends on the stamp, so no fixed clock is given.
  BackupStore store(dir / "backups", {}, files);
  ASSERT_EQ(store.Write(K04Rows({"1", "1"}), "A.k04"), BackupStore::Outcome::Written);
  const BackupInfo backup = store.List().at(0);

  files->listError = EACCES;
  try {
    store.List();
    // Reached if List returns normally, for example with an empty list that would look like having
    // no backups.
    ADD_FAILURE() << "a folder that cannot be read is an error";
  } catch (const BackupFolderError& e) {
    EXPECT_EQ(std::string(e.what()), (dir / "backups").string() + ": Permission denied");
  }
  files->listError = 0;

  WriteBytes(dir / "mine.k04", "keep me");
  Result written;
  // The backup has two rows, 192 bytes, so a budget of 10 stops the write part of the way through.
  files->writeBudget = 10;
  files->writeError = ENOSPC;
  EXPECT_FALSE((written = WriteBackupTo(*files, backup, dir / "mine.k04", true)).ok());
  EXPECT_EQ(written.message, (dir / "mine.k04").string() + ": No space left on device");
  EXPECT_EQ(written.code, ENOSPC);
  // Even with force the old content must survive a failed write, so the target may not be emptied
  // before the new bytes are complete.
  EXPECT_EQ(ReadBytes(dir / "mine.k04"), "keep me");

  files->readBudget = 0;
  files->readError = EIO;
  EXPECT_FALSE((written = WriteBackupTo(*files, backup, dir / "out.k04", false)).ok());
  // When reading fails the message names the backup, not the target, so the user knows which file
  // is at fault.
  EXPECT_EQ(written.message, backup.file.string() + ": Input/output error");
  EXPECT_EQ(written.code, EIO);
  // Neither out.k04 nor a temporary file remains after the two failures.
  EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"backups", "mine.k04"}));
}

TEST(BackupStore, FolderFromTheEnvironment) {
  // Copies the value, since the pointer from getenv may no longer hold after setenv. An empty
  // optional means the variable was not set.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const std::optional<std::string> state = saved("XDG_STATE_HOME"), home = saved("HOME");
  // A null pointer removes the variable. An empty HOME gives no folder, just like a missing one.
  struct Case {
    const char* state;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/s", "/h", "/s/k1804/backups"},
      {"relative", "/h", "/h/.local/state/k1804/backups"},  // a relative one is not used
      {nullptr, "/h", "/h/.local/state/k1804/backups"},
      {nullptr, "", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    const BackupFolderChoice choice = BackupFolderFromEnvironment();
    EXPECT_EQ(choice.folder.string(), c.folder);
    // A reason is given exactly when there is no folder.
    EXPECT_EQ(choice.whyNot.empty(), !c.folder.empty());
  }
  // The environment belongs to the whole process, so later tests would otherwise see the values of
  // the last case.
  state ? setenv("XDG_STATE_HOME", state->c_str(), 1) : unsetenv("XDG_STATE_HOME");
  home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
}

TEST(BackupStore, WriteBackupToRefusesToReplaceWithoutForce) {
  ScratchDir dir;
  BackupStore store(dir / "backups");
  ASSERT_EQ(store.Write(K04Rows({"1", "", "1"}), "A.k04"), BackupStore::Outcome::Written);
  const BackupInfo backup = store.List().front();
  Result written;
  ASSERT_TRUE((written = WriteBackupTo(backup, dir / "out.k04", false)).ok()) << written.message;
  EXPECT_EQ(ReadBytes(dir / "out.k04"), K04Rows({"1", "", "1"}));

  WriteBytes(dir / "mine.k04", "keep me");
  // Refused without force: the message names the option that allows it, and the file keeps its
  // bytes.
  EXPECT_FALSE((written = WriteBackupTo(backup, dir / "mine.k04", false)).ok());
  EXPECT_THAT(written.message, HasSubstr("--force"));
  EXPECT_EQ(ReadBytes(dir / "mine.k04"), "keep me");
  ASSERT_TRUE((written = WriteBackupTo(backup, dir / "mine.k04", true)).ok()) << written.message;
  EXPECT_EQ(ReadBytes(dir / "mine.k04"), K04Rows({"1", "", "1"}));

  // A missing target folder is an error with the system's reason; it is not created.
  EXPECT_FALSE((written = WriteBackupTo(backup, dir / "no-such-dir" / "out.k04", false)).ok());
  EXPECT_THAT(written.message, HasSubstr("No such file or directory"));
  fs::create_directory(dir / "folder");
  // Force replaces files, not folders.
  EXPECT_FALSE((written = WriteBackupTo(backup, dir / "folder", true)).ok());
  EXPECT_EQ(FileNames(dir.path()),
            (std::vector<std::string>{"backups", "folder", "mine.k04", "out.k04"}))
      << "no temporary file is left";
}

// A clock set back (a shared lab machine, a CMOS reset, a time server's step)
// gives stamps older than the backups already there: every new backup is
// still kept, listed first and restorable as 1, and the user is told once.
TEST(BackupStore, AClockBehindNeverLosesANewBackup) {
  ScratchDir dir;
  TestClock clock;
  BackupStore earlier(dir.path(), clock.Function());
  // Fills the folder to its limit, so that each write below also has to remove a backup.
  for (int i = 0; i < kBackupsKept; ++i) {
    clock.now += 1;
    ASSERT_EQ(earlier.Write(K04Rows({Binary(i + 1)}), "old"), BackupStore::Outcome::Written);
  }
  // A clock that has moved only forward gives no note.
  EXPECT_EQ(earlier.ClockNote(), "");
  // The 200 stamps span under four minutes, so a day back puts the clock before each of them.
  clock.now -= 86400;  // a day behind every stamp there
  // A fresh store has to learn the order from the folder, as it has no memory of the earlier
  // writes.
  BackupStore behind(dir.path(), clock.Function());
  for (int i = 0; i < 5; ++i) {
    const std::string memory = K04Rows({Binary(1000 + i)});
    ASSERT_EQ(behind.Write(memory, "new.k04"), BackupStore::Outcome::Written);
    const std::vector<BackupInfo> list = behind.List();
    ASSERT_EQ(list.size(), static_cast<size_t>(kBackupsKept));
    // Sorting by stamp would put this backup last, and the limit would then remove the one just
    // written.
    EXPECT_EQ(ReadBytes(list.front().file), memory) << "the backup just written is number 1";
    EXPECT_EQ(list.front().name, "new.k04");
    // After turn i the first i + 1 memories are gone: at i = 0 the oldest left is number 2, at i =
    // 4 number 6.
    EXPECT_EQ(ReadBytes(list.back().file), K04Rows({Binary(i + 2)}))
        << "the oldest written goes, not the one with the oldest stamp";
    Result written;
    ASSERT_TRUE(
        (written = WriteBackupTo(list.front(), dir / ("restored" + std::to_string(i)), false))
            .ok());
    EXPECT_EQ(ReadBytes(dir / ("restored" + std::to_string(i))), memory);
    // The copy was written into the backup folder itself and is cleared away before the next turn.
    fs::remove(dir / ("restored" + std::to_string(i)));
  }
  EXPECT_THAT(behind.ClockNote(), HasSubstr("is behind the newest backup"));
  EXPECT_EQ(std::count(behind.ClockNote().begin(), behind.ClockNote().end(), '\n'), 0);
  // Once the clock is right again the order goes on as written.
  clock.now += 2 * 86400;
  // Two days forward from a day behind is past the stamps on disk, so stamp order and written
  // order agree again for this backup.
  ASSERT_EQ(behind.Write(K04Rows({Binary(2000)}), "later"), BackupStore::Outcome::Written);
  EXPECT_EQ(behind.List().front().name, "later");
  // Second place goes to the last backup written while the clock was behind, although the "old"
  // ones have later stamps.
  EXPECT_EQ(behind.List()[1].name, "new.k04");
}

// A folder written before sequences were kept: its name files hold one line.
// Its backups stay listed in the order of their stamps, and new ones come after.
TEST(BackupStore, AFolderWithoutSequencesIsReadAsBefore) {
  ScratchDir dir;
  WriteBytes(dir / "20270101-000000-000.k04", K04Rows({"1"}));
  WriteBytes(dir / "20270101-000000-000.name", "A.k04\n");
  WriteBytes(dir / "20270101-000001-000.k04", K04Rows({"11"}));
  WriteBytes(dir / "20270101-000001-000.name", "B.k04\n");
  TestClock clock;  // 2026: behind both
  BackupStore store(dir.path(), clock.Function());
  std::vector<std::string> names;
  for (const BackupInfo& b : store.List()) names.push_back(b.name);
  // With no sequence in either file, the later stamp comes first.
  EXPECT_EQ(names, (std::vector<std::string>{"B.k04", "A.k04"}));
  ASSERT_EQ(store.Write(K04Rows({"111"}), "C.k04"), BackupStore::Outcome::Written);
  names.clear();
  for (const BackupInfo& b : store.List()) names.push_back(b.name);
  // C has a stamp from 2026 and the others from 2027, yet it leads: a backup with a sequence ranks
  // above those without one.
  EXPECT_EQ(names, (std::vector<std::string>{"C.k04", "B.k04", "A.k04"}));
  // The name file may hold further lines, so just the first one is compared.
  const std::string nameFile = ReadBytes(dir / (store.List().front().stamp + ".name"));
  EXPECT_EQ(nameFile.substr(0, nameFile.find('\n')), "C.k04")
      << "the first line stays the name, as readers of the old folders read it";
}

// Only regular files of the folder are read: a pipe or a link to an endless
// device under a backup's name would hang the listing or fill the memory.
TEST(BackupStore, OnlyRegularFilesAreRead) {
  ScratchDir dir;
  TestClock clock;
  BackupStore store(dir.path(), clock.Function());
  ASSERT_EQ(store.Write(K04Rows({"1"}), "A.k04"), BackupStore::Outcome::Written);
  // Opening a pipe for reading waits for a writer that never comes, so a store that tried it would
  // hang this test.
  ASSERT_EQ(::mkfifo((dir / "20990101-000000-000.k04").c_str(), 0600), 0);
  // Here the pipe is the name file of a good backup: the backup is still listed, with "?" for its
  // name.
  ASSERT_EQ(::mkfifo((dir / "20990101-000001-000.name").c_str(), 0600), 0);
  WriteBytes(dir / "20990101-000001-000.k04", K04Rows({"11"}));
  // Reading this device never reaches an end, so following the link would fill the memory.
  fs::create_symlink("/dev/zero", dir / "20990101-000002-000.k04");
  fs::create_symlink("/dev/zero", dir / "20990101-000003-000.name");
  WriteBytes(dir / "20990101-000003-000.k04", K04Rows({"101"}));
  // This is 1 MiB, while a full memory of 16 rows takes 16 * 96 = 1536 bytes.
  WriteBytes(dir / "20990101-000004-000.k04", std::string(1 << 20, '0'));  // no backup is this big
  std::vector<std::string> shown;
  for (const BackupInfo& b : store.List()) shown.push_back(b.stamp + " " + b.name);
  // The files put there by hand have no sequence: older than the one written.
  EXPECT_EQ(shown, (std::vector<std::string>{"20260102-030405-000 A.k04", "20990101-000003-000 ?",
                                             "20990101-000001-000 ?"}));
  clock.now += 1;
  // Writing must cope with the odd files too, and their stamps from 2099 do not keep the new
  // backup from first place.
  EXPECT_EQ(store.Write(K04Rows({"1111"}), "B.k04"), BackupStore::Outcome::Written);
  EXPECT_EQ(store.List().front().name, "B.k04");
}

// A folder that is not there is no backup yet; one that cannot be reached is
// an error with its reason, never an empty list.
TEST(BackupStore, AnUnreachableFolderIsAnError) {
  ScratchDir dir;
  EXPECT_TRUE(BackupStore(dir / "never" / "written").List().empty());
  // A link may be made before its target exists, so the two can point at each other.
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_directory(dir / "gone-parent");
  // The folder holding the target exists but the target does not, so the link dangles at its last
  // step.
  fs::create_symlink(dir / "gone-parent" / "x", dir / "state");
  WriteBytes(dir / "file", "");
  // Some cases put the bad link at the folder itself and others higher up in its path; the reason
  // must be found in both.
  struct Case {
    fs::path folder;
    const char* reason;
  } cases[] = {
      {dir / "loop-a", "Too many levels of symbolic links"},
      {dir / "loop-a" / "k1804" / "backups", "Too many levels of symbolic links"},
      {dir / "dangling", "is a link to nothing"},
      {dir / "state" / "k1804" / "backups", "is a link to nothing"},
      {dir / "file", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    try {
      BackupStore(c.folder).List();
      ADD_FAILURE() << "listed";
    } catch (const BackupFolderError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
  }
}

// --- the moments the program writes one --------------------------------------

std::string Typed(const std::string& name) { return "Del Del Del Del Del \"" + name + "\" Enter"; }

// Runs one scripted session in its own folder. The folder is declared before the session, so it is
// destroyed after it and outlives the program that holds the store.
struct BackupSession {
  ScratchDir dir;
  std::vector<BackupInfo> Run(const std::string& keys) {
    // The scripts name their files without a path, so the session has to run inside the scratch
    // folder.
    InWorkingDirectory cwd(dir.path());
    session = RunScript(ParseKeyTokens(keys), BackupStore(dir / "backups"));
    return session.program->backups.List();
  }
  ScriptSession session;
};

TEST(ProgramBackups, EachMomentWritesTheMemoryOnceWhenItChanged) {
  // One row for each moment. A backup is due when the memory about to be lost differs from the
  // newest one saved: a store writes at once, so a Clear or F10 right after it adds nothing. A
  // file that was opened has no backup yet, so the next Open, Clear or F10 writes it. An empty
  // memory is not worth a backup.
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> backups;  // newest first: "ROWS NAME", then the contents
    std::vector<std::string> contents;
  };
  const std::string clear = "F9 Down Down Down Enter";
  const Case cases[] = {
      {"a store", "Space 1 Enter", {"1 noname00.k04"}, {K04Rows({"1"})}},
      {"two stores",
       "Space 1 Enter 1 1 Enter",
       {"2 noname00.k04", "1 noname00.k04"},
       {K04Rows({"1", "11"}), K04Rows({"1"})}},
      {"a store of the same row again",
       "Space 1 Enter Up Enter",
       {"1 noname00.k04"},
       {K04Rows({"1"})}},
      {"nothing to lose", "Space " + clear + " F10", {}, {}},
      {"Open, after another",
       "Space F3 " + Typed("A") + " F3 " + Typed("B"),
       {"2 A.k04"},
       {K04Rows({"", "1"})}},
      {"Clear", "Space F3 " + Typed("A") + " " + clear, {"2 A.k04"}, {K04Rows({"", "1"})}},
      {"F10", "Space F3 " + Typed("A") + " F10", {"2 A.k04"}, {K04Rows({"", "1"})}},
      {"Clear and F10 after a store",
       "Space 1 Enter " + clear + " F10",
       {"1 noname00.k04"},
       {K04Rows({"1"})}},
      {"Open after a store",
       "Space 1 Enter F3 " + Typed("A") + " F10",
       {"2 A.k04", "1 noname00.k04"},
       {K04Rows({"", "1"}), K04Rows({"1"})}},
      {"an automatic run",
       "Space 1 Enter F5 F6 F6 Idle:1000 Esc",
       {"1 noname00.k04"},
       {K04Rows({"1"})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupSession s;
    // The two files have different row counts, 2 and 3, so the listing tells which memory was
    // saved.
    WriteBytes(s.dir / "A.k04", K04Rows({"", "1"}));
    WriteBytes(s.dir / "B.k04", K04Rows({"1", "1", "1"}));
    const std::vector<BackupInfo> list = s.Run(c.keys);
    std::vector<std::string> shown, contents;
    for (const BackupInfo& b : list) {
      shown.push_back(std::to_string(b.rows) + " " + b.name);
      contents.push_back(ReadBytes(b.file));
    }
    EXPECT_EQ(shown, c.backups);
    EXPECT_EQ(contents, c.contents);
    // Rules out a case that shows the expected list although one of its writes failed.
    EXPECT_EQ(s.session.program->backups.FailureNote(), "");
  }
}

TEST(ProgramBackups, TheScreenIsTheSameWithBackupsOnOffOrFailing) {
  const std::string keys = "Space 1 Enter 0 1 Enter F3 " + Typed("A") +
                           " F9 Down Down Down Enter F10";
  ScratchDir dir;
  WriteBytes(dir / "A.k04", K04Rows({"", "1"}));
  WriteBytes(dir / "file", "");
  InWorkingDirectory cwd(dir.path());
  // The session without backups sets the standard that the other two are compared with.
  const ScriptSession off = RunScript(ParseKeyTokens(keys));
  const ScriptSession on = RunScript(ParseKeyTokens(keys), BackupStore(dir / "backups"));
  const ScriptSession failing = RunScript(ParseKeyTokens(keys),
                                          BackupStore(dir / "file" / "backups"));
  // The three are the two stores and then the memory of A, saved when Clear removes it.
  EXPECT_EQ(on.program->backups.List().size(), 3u);
  // One more attempt than the backups above: the second store failed, so Open tries that memory
  // again, while a working store finds it unchanged. F10 meets an empty memory and tries nothing.
  EXPECT_THAT(failing.program->backups.FailureNote(), HasSubstr("(4 times)"))
      << "every moment tries again";
  for (const ScriptSession* s : {&on, &failing}) {
    EXPECT_EQ(s->Dump(), off.Dump());
    EXPECT_EQ(s->exitCode, off.exitCode);
    // The failures must not cut the script short either.
    EXPECT_TRUE(s->endedByItself);
  }
}

// --- the commands --------------------------------------------------------------

struct Command {
  int exitCode = -1;
  std::string out, err;
};

// Runs the program in dir with the environment given (NAME=value words, or
// -u NAME to remove one).
Command RunK1804(const fs::path& dir, const std::string& environment,
                 const std::string& arguments) {
  // The environment text stands right before the program, so it can also end with a command that
  // starts the program as another user. Changing the folder first lets the arguments use bare file
  // names.
  const std::string command = "cd '" + dir.string() + "' && env " + environment +
                              " '" K1804_BINARY "' " + arguments + " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  Command c;
  // A run ended by a signal gives -1, which matches no expected exit code.
  c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  c.out = ReadBytes(dir / "stdout.txt");
  c.err = ReadBytes(dir / "stderr.txt");
  // Removes the captured output so that it does not mix with the files of the test.
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return c;
}

TEST(BackupCommands, ListAndRestoreWhatASaveWrites) {
  ScratchDir dir;
  const std::string env = "XDG_STATE_HOME='" + (dir / "state").string() + "' TZ=UTC";
  // A store, a change, a save, another change, an open of the saved file and
  // F10: the saved memory comes back byte for byte as the save wrote it.
  const std::string keys = "Space 1 Enter 0 1 1 Enter F2 " + Typed("SAVED") + " 1 Enter F3 " +
                           Typed("SAVED") + " F10";
  const Command session = RunK1804(dir.path(), env, "script --backups --keys '" + keys + "'");
  ASSERT_EQ(session.exitCode, 0) << session.err;
  EXPECT_EQ(session.err, "");
  // Digits fill the row from the right: typing 0, 1, 1 sets cell 31 to 0 and cells 30 and 29 to 1,
  // which reads "110".
  ASSERT_EQ(ReadBytes(dir / "SAVED.k04"), K04Rows({"1", "110"}));

  const Command listed = RunK1804(dir.path(), env, "backups");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // These runs use the real clock, so the time is matched by its form alone and just the number,
  // rows and name are compared.
  const std::regex line(R"((\d+)  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (\d+)  (.*))");
  std::vector<std::string> fields;
  std::istringstream in(listed.out);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    fields.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
  }
  // From the bottom: the first store, the second store, the third row stored after the save under
  // its new name, and the reopened file saved at F10. Number 1 holds the same memory as number 3,
  // because a write is compared with the newest backup alone, and that was number 2.
  EXPECT_EQ(fields, (std::vector<std::string>{"1 2 SAVED.k04", "2 3 SAVED.k04", "3 2 noname00.k04",
                                              "4 1 noname00.k04"}));

  EXPECT_EQ(RunK1804(dir.path(), env, "restore 3 back.k04").exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "back.k04"), ReadBytes(dir / "SAVED.k04"));
  // Without --force the existing file stays, and the exit code is 1.
  const Command again = RunK1804(dir.path(), env, "restore 2 back.k04");
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr("--force"));
  EXPECT_EQ(ReadBytes(dir / "back.k04"), ReadBytes(dir / "SAVED.k04"));
  EXPECT_EQ(RunK1804(dir.path(), env, "restore 2 back.k04 --force").exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "back.k04"), K04Rows({"1", "110", "1"}));
  EXPECT_EQ(RunK1804(dir.path(), env, "restore 1 last.k04").exitCode, 0);
  EXPECT_EQ(ReadBytes(dir / "last.k04"), ReadBytes(dir / "SAVED.k04"));

  // A well-formed number with no backup behind it exits with 1, while the malformed ones below
  // exit with 2.
  const Command beyond = RunK1804(dir.path(), env, "restore 5 other.k04");
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_THAT(beyond.err, HasSubstr("no backup 5"));
  // The two dashes before the number end the options, so "-1" is read as a number and refused as
  // one.
  for (const char* bad : {"0", "x", "-1"}) {
    const Command usage = RunK1804(dir.path(), env,
                                   std::string("restore -- ") + bad + " other.k04");
    EXPECT_EQ(usage.exitCode, 2) << bad;
    EXPECT_THAT(usage.err, HasSubstr("N must be")) << bad;
  }
  EXPECT_FALSE(fs::exists(dir / "other.k04"));

  const Command empty = RunK1804(dir.path(), "XDG_STATE_HOME='" + (dir / "none").string() + "'",
                                 "backups");
  // No folder means no backups yet, which is no error.
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

TEST(BackupCommands, AnUnwritableStateFolderLeavesTheSessionAlone) {
  ScratchDir dir;
  WriteBytes(dir / "file", "");
  fs::create_directory(dir / "locked");
  // The folder can be entered and read but not written, so creating anything in it fails.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::string keys = "Space 1 Enter 1 1 Enter F10";
  // The same session with a folder that works gives the screen and exit code that the failing ones
  // must match.
  const Command good = RunK1804(dir.path(), "XDG_STATE_HOME='" + (dir / "state").string() + "'",
                                "script --backups --keys '" + keys + "' --screen good.txt");
  ASSERT_EQ(good.exitCode, 0) << good.err;
  struct Case {
    const char* what;
    std::string environment;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"under a file", "XDG_STATE_HOME='" + (dir / "file").string() + "'", "Not a directory"},
      {"no home", "-u XDG_STATE_HOME -u HOME", "neither XDG_STATE_HOME nor HOME is set"},
  };
  // The superuser writes into a read-only folder all the same.
  if (geteuid() != 0)
    cases.push_back(
        {"read-only", "XDG_STATE_HOME='" + (dir / "locked").string() + "'", "Permission denied"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Command bad = RunK1804(dir.path(), c.environment,
                                 "script --backups --keys '" + keys + "' --screen bad.txt");
    EXPECT_EQ(bad.exitCode, good.exitCode);
    EXPECT_EQ(ReadBytes(dir / "bad.txt"), ReadBytes(dir / "good.txt"));
    // Three failures, the two stores and F10, must come out as a single line on the error stream.
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_THAT(bad.err, HasSubstr("k1804: the memory could not be backed up (3 times): "));
    EXPECT_THAT(bad.err, HasSubstr(c.reason));
  }
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

// restore says which backup it wrote, and takes the stamp it named, which
// still names that one after more backups have been written.
TEST(BackupCommands, RestoreNamesTheBackupAndTakesItsStamp) {
  ScratchDir dir;
  const std::string env = "XDG_STATE_HOME='" + (dir / "state").string() + "' TZ=UTC";
  ASSERT_EQ(
      RunK1804(dir.path(), env, "script --backups --keys 'Space 1 Enter 1 1 Enter F10'").exitCode,
      0);
  const Command first = RunK1804(dir.path(), env, "restore 1 one.k04");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The stamp in brackets is captured, because it is used as an argument further down.
  const std::regex said(
      R"(k1804 restore: wrote 1  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  2  noname00.k04  \((\d{8}-\d{6}-\d{3})\) to one.k04\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first.out, m, said)) << first.out;
  const std::string stamp = m[1].str();
  // Another session adds one backup, so the one restored above moves from number 1 to number 2.
  ASSERT_EQ(RunK1804(dir.path(), env, "script --backups --keys 'Space 1 1 Enter F10'").exitCode, 0);
  // The stamp is accepted alone or as the file name of the backup.
  for (const std::string& argument : {stamp, stamp + ".k04"}) {
    const Command byStamp = RunK1804(dir.path(), env, "restore " + argument + " again.k04 --force");
    EXPECT_EQ(byStamp.exitCode, 0) << byStamp.err;
    EXPECT_THAT(byStamp.out, HasSubstr("wrote 2  "));
    EXPECT_EQ(ReadBytes(dir / "again.k04"), ReadBytes(dir / "one.k04"));
  }
  // A stamp of the right form that names nothing is a missing backup, with exit code 1, and leaves
  // no target file.
  const Command missing = RunK1804(dir.path(), env, "restore 19990101-000000-000 x.k04");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("no backup 19990101-000000-000"));
  EXPECT_FALSE(fs::exists(dir / "x.k04"));
}

// A scripted session leaves the user's backups alone unless asked.
TEST(BackupCommands, AScriptWritesBackupsOnlyWhenAsked) {
  ScratchDir dir;
  const std::string env = "XDG_STATE_HOME='" + (dir / "state").string() + "'";
  const Command plain = RunK1804(dir.path(), env,
                                 "script --keys 'Space 1 Enter F10' --screen s.txt");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // Not even the folder is made, so the session left no trace there.
  EXPECT_FALSE(fs::exists(dir / "state")) << "no backup written";
  EXPECT_EQ(RunK1804(dir.path(), env, "backups").out, "");
  ASSERT_EQ(RunK1804(dir.path(), env, "script --backups --keys 'Space 1 Enter F10' --screen s.txt")
                .exitCode,
            0);
  EXPECT_THAT(RunK1804(dir.path(), env, "backups").out, HasSubstr("1  "));
}

// backups and restore report a folder they cannot reach (exit 1 and the
// reason); a folder never written is simply no backups.
TEST(BackupCommands, AnUnreachableFolderIsReported) {
  ScratchDir dir;
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  fs::create_symlink(dir / "loop-b", dir / "loop-a");
  fs::create_symlink(dir / "loop-a", dir / "loop-b");
  // The whole path exists, so the failure comes from the closed folder above it and not from a
  // missing one.
  fs::create_directories(dir / "locked" / "k1804" / "backups");
  ::chmod((dir / "locked").c_str(), 0);
  struct Case {
    const char* what;
    fs::path state;
    const char* reason;
    // Placed after the variable and before the program, so env starts this command and it starts
    // the program. Left empty, the program runs as the current user.
    std::string as = "";  // run as another user
  };
  std::vector<Case> cases = {
      {"dangling link", dir / "dangling", "is a link to nothing"},
      {"loop of links", dir / "loop-a", "Too many levels of symbolic links"},
  };
  // The superuser reads a folder of mode 0 all the same: the user nobody does not.
  if (geteuid() != 0)
    cases.push_back({"no permission", dir / "locked", "Permission denied"});
  else if (std::system("command -v setpriv >/dev/null") == 0)
    cases.push_back({"no permission", dir / "locked", "Permission denied",
                     " setpriv --reuid=65534 --regid=65534 --clear-groups"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string env = "XDG_STATE_HOME='" + c.state.string() + "'" + c.as;
    // Both commands have to report the folder itself; an empty listing or a message about a
    // missing backup would hide the real reason.
    for (const char* command : {"backups", "restore 1 out.k04"}) {
      const Command run = RunK1804(dir.path(), env, command);
      EXPECT_EQ(run.exitCode, 1) << command;
      EXPECT_THAT(run.err, HasSubstr(c.reason)) << command;
      // Nothing may reach the standard output, where it could pass for a listing.
      EXPECT_EQ(run.out, "") << command;
    }
  }
  ::chmod((dir / "locked").c_str(), 0700);
  const Command never = RunK1804(dir.path(), "XDG_STATE_HOME='" + (dir / "new").string() + "'",
                                 "backups");
  EXPECT_EQ(never.exitCode, 0);
  // Both streams together are empty: a folder that was never written calls for no warning.
  EXPECT_EQ(never.out + never.err, "");
}

}  // namespace
}  // namespace k1804
