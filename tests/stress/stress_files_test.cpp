// The file commands against directories and files that are not what a
// student's usually are: hundreds of entries, names that are not UTF-8, paths
// longer than the system takes, k04 names on directories, pipes and devices,
// files that cannot be read or vanish between the listing and the open.
// Every case gives its message and loses nothing.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/cp866.h"
#include "stress_support.h"

namespace k1804 {
namespace {

using namespace stress;

// Columns column..column+count-1 (1-based) of a screen row.
std::string CellsText(const SessionReport& r, int row, int column, int count) {
  const std::string line = ScreenRow(r, row);
  std::string out;
  size_t pos = 0;
  for (int c = 1; pos < line.size() && c < column + count; ++c) {
    const char32_t cp = DecodeUtf8(line, pos);
    if (c >= column) AppendUtf8(out, cp);
  }
  return out;
}

// The base names in the seven rows of the directory list (inside columns 13-55).
std::vector<std::string> ListedBases(const SessionReport& r) {
  std::vector<std::string> bases;
  for (int row = 14; row <= 20; ++row) {
    std::string base = CellsText(r, row, 15, 8);
    base.erase(base.find_last_not_of(' ') + 1);
    bases.push_back(base);
  }
  return bases;
}

// Field B (cells 24-27) and D (28-31) of address 0.
std::string FieldsBD(const SessionReport& r) { return RowBits(r.memory, 0).substr(24, 8); }

std::string Bits4(int v) {
  std::string s;
  for (int b = 3; b >= 0; --b) s += (v >> b & 1) ? '1' : '0';
  return s;
}

std::string FileBoxName(const SessionReport& r) {
  std::string name = CellsText(r, 3, 64, 12);
  return name.erase(name.find_last_not_of(' ') + 1);
}

class StressFiles : public ::testing::Test {
 protected:
  WorkingTree tree;
};

// ---- many entries ----

TEST_F(StressFiles, SixHundredEntriesListTheFirst512InOrder) {
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.K04", i);
    PutFile(name, K04("CA=CONT B=" + std::to_string(i / 16 % 16) + " D=" + std::to_string(i % 16)));
  }
  const SessionReport top = Session("Enter F3 Enter");
  EXPECT_EQ(ListedBases(top),
            (std::vector<std::string>{"F000", "F001", "F002", "F003", "F004", "F005", "F006"}));

  const SessionReport bottom = Session("Enter F3 Enter PgDn");
  EXPECT_EQ(ListedBases(bottom),
            (std::vector<std::string>{"F505", "F506", "F507", "F508", "F509", "F510", "F511"}));

  // Down past the end stays on the 512th entry, and Enter takes it.
  std::string keys = "Enter F3 Enter";
  for (int i = 0; i < 600; ++i) keys += " Down";
  const SessionReport last = Session(keys + " Enter");
  EXPECT_EQ(FieldsBD(last), Bits4(511 / 16 % 16) + Bits4(511 % 16));
  EXPECT_EQ(FileBoxName(last), "F511.K04");

  const SessionReport some = Session("Enter F3 Enter PgDn PgUp Down Down Down Enter");
  EXPECT_EQ(FieldsBD(some), Bits4(0) + Bits4(3));
  EXPECT_EQ(FileBoxName(some), "F003.K04");
}

// ---- names that are not UTF-8 ----

TEST_F(StressFiles, NamesThatAreNotUtf8AreListedOpenedAndSavedBack) {
  struct Named {
    std::string disk;
    int d;
  };
  const Named files[] = {
      {"\xff\xfe.k04", 1}, {"\xfe\xff.k04", 2}, {"ok\x80.k04", 3}, {"\xd0.k04", 4}};
  for (const Named& f : files) PutFile(f.disk, K04("CA=CONT D=" + std::to_string(f.d)));
  fs::create_directory(
      "\xff\xff"
      "DIR");
  PutFile(fs::path("\xff\xff"
                   "DIR") /
              "X.K04",
          K04("CA=CONT D=9"));

  // The list: "?.k04", "??.k04" twice (two files that look alike), "ok?.k04";
  // the directory only in a listing of everything.
  const SessionReport list = Session("Enter F3 Enter");
  EXPECT_EQ(ListedBases(list), (std::vector<std::string>{"?", "??", "??", "ok?", "", "", ""}));
  std::vector<std::string> loaded;
  for (int i = 0; i < 4; ++i) {
    std::string keys = "Enter F3 Enter";
    for (int k = 0; k < i; ++k) keys += " Down";
    loaded.push_back(FieldsBD(Session(keys + " Enter")).substr(4));
  }
  // Each entry opens its own file: the two alike in the order of their bytes.
  EXPECT_EQ(loaded, (std::vector<std::string>{Bits4(4), Bits4(2), Bits4(1), Bits4(3)}));

  // The second "??.k04" (disk name ff fe), changed and saved back with F2.
  const SessionReport saved = Session("Enter F3 Enter Down Down Enter 1 1 Enter F2");
  EXPECT_EQ(FieldsBD(saved).substr(4), "0011");
  const std::string written = FileBytes("\xff\xfe.k04");
  EXPECT_EQ(written, FormatK04(saved.memory, 0));
  EXPECT_EQ(FileBytes("\xfe\xff.k04"), K04("CA=CONT D=2"))
      << "the file that looks alike is untouched";
  EXPECT_FALSE(fs::exists("??.k04")) << "no file of the shown name appears";

  // Into the directory whose name is not UTF-8, open X.K04, change it, F2.
  const SessionReport inDir = Session("Enter F3" + std::string(kClearField) +
                                      "\"*.*\" Enter Down Enter Down Enter 0 Enter F2");
  EXPECT_EQ(FileBoxName(inDir), "X.K04");
  EXPECT_EQ(FileBytes(fs::path("\xff\xff"
                               "DIR") /
                      "X.K04"),
            FormatK04(inDir.memory, 0));
  EXPECT_EQ(FieldsBD(inDir).substr(4), "1000");
}

// ---- paths longer than the system takes ----

// Directories of 200-character names nested depth deep below base (made
// with paths relative to each other, as no single path may be that long);
// returns the absolute path of the deepest.
fs::path NestDirectories(const fs::path& base, int depth, char letter) {
  fs::create_directories(base);
  fs::path path = fs::absolute(base);
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(200, letter);
  for (int i = 0; i < depth; ++i) {
    ::mkdirat(fd, name.c_str(), 0755);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path /= name;
  }
  ::close(fd);
  return path;
}

TEST_F(StressFiles, AFileDeepInLongDirectoriesOpensAndSavesBack) {
  const fs::path deep = NestDirectories(".", 8, 'L');  // some 1,700 characters
  PutFile(deep / "DEEP.K04", K04("CA=CONT D=6"));
  std::string keys = "Enter F3 Enter";
  for (int i = 0; i < 8; ++i) keys += " Down Enter";  // past ".." into the only directory
  const SessionReport r = Session(keys + " Enter 1 Enter F2");
  EXPECT_EQ(FileBoxName(r), "DEEP.K04");
  EXPECT_EQ(FieldsBD(r).substr(4), "0111");
  EXPECT_EQ(FileBytes(deep / "DEEP.K04"), FormatK04(r.memory, 0));
}

TEST_F(StressFiles, DirectoriesBeyondTheLongestPathAreNotListed) {
  PutFile("KEEP.K04", K04("CA=CONT D=5"));
  const fs::path deepest = NestDirectories("Z", 30, 'M');  // past the 4,096 a path may have
  ASSERT_GT(deepest.string().size(), 4096u);
  std::string keys = "Enter F3" + std::string(kClearField) + "\"KEEP\" Enter F3" +
                     std::string(kClearField) + "\"Z\\\\\" Enter";
  // The last entry is the next directory down; from the deepest that can be
  // listed it is "..", so the last keys go up and down again.
  for (int i = 0; i < 24; ++i) keys += " PgDn Enter";
  size_t longest = 0;
  const auto watchPath = [&](fuzzing::CheckingHost& host) {
    host.onWait = [&](const Program& p) { longest = std::max(longest, p.files.SearchPath.size()); };
  };
  // Down to the last directory whose entries can still be looked at: the one
  // below it is left out, so the list holds ".." alone.
  const SessionReport deepList = Session(keys, nullptr, watchPath);
  EXPECT_GT(longest, 3800u);
  EXPECT_LT(longest, 4096u);
  EXPECT_EQ(ListedBases(deepList), (std::vector<std::string>{"..", "", "", "", "", "", ""}));
  const SessionReport r = Session(keys + " Esc", nullptr, watchPath);
  EXPECT_TRUE(r.lastWaitInEditor);
  EXPECT_EQ(FieldsBD(r), Bits4(0) + Bits4(5)) << "the microprogram in memory stays";
  EXPECT_EQ(FileBoxName(r), "KEEP.k04");
}

// ---- files that cannot be opened ----

// Open fails with EACCES for the names given.
class DenyingFileSystem : public FileSystem {
 public:
  explicit DenyingFileSystem(std::string name) : name_(std::move(name)) {}
  int Open(const fs::path& path, int flags, unsigned mode, int& fd) override {
    const std::string& bytes = path.native();
    if (bytes.size() >= name_.size() &&
        bytes.compare(bytes.size() - name_.size(), name_.size(), name_) == 0)
      return EACCES;
    return FileSystem::Open(path, flags, mode, fd);
  }

 private:
  std::string name_;
};

bool RootMayReadAnything() { return ::geteuid() == 0; }

struct OpenFailure {
  const char* what;
  std::function<void()> make;  // in the working directory
  const char* typed;           // the name typed into the Open field
  const char* message;
  std::function<std::shared_ptr<FileSystem>()> files = [] { return nullptr; };
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.what; }

const std::string kAccessDenied = "Запрет доступа к файлу !!!";

class StressOpenFailures : public StressFiles, public ::testing::WithParamInterface<OpenFailure> {};

// Two sessions: one ends at the message, one goes on with a key after it.
TEST_P(StressOpenFailures, GivesItsMessageAndLosesNothing) {
  const OpenFailure& c = GetParam();
  if (std::string(c.what) == "unreadable" && RootMayReadAnything())
    GTEST_SKIP() << "root reads a file of mode 000; the injected case covers it";
  c.make();
  const std::string before = "Enter 1 1 Enter";  // cells 30 and 31 of address 0
  const std::string open = " F3" + std::string(kClearField) + "\"" + c.typed + "\" Enter";
  const SessionReport atMessage = Session(before + open, c.files());
  EXPECT_TRUE(ScreenShows(atMessage, c.message)) << c.what << "\n" << atMessage.screen;
  const SessionReport after = Session(before + open + " x", c.files());
  EXPECT_TRUE(after.lastWaitInEditor) << c.what;
  EXPECT_EQ(RowBits(after.memory, 0), std::string(30, '0') + "11") << c.what;
  EXPECT_EQ(FileBoxName(after), "noname00.k04") << c.what;
  EXPECT_FALSE(ScreenShows(after, c.message)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StressOpenFailures,
    ::testing::Values(
        OpenFailure{"a directory", [] { fs::create_directories("DIR.K04/SUB"); }, "DIR",
                    kAccessDenied.c_str()},
        OpenFailure{"unreadable",
                    [] {
                      PutFile("LOCKED.K04", K04("CA=CONT D=1"));
                      fs::permissions("LOCKED.K04", fs::perms::none);
                    },
                    "LOCKED", kAccessDenied.c_str()},
        OpenFailure{"refused by the system", [] { PutFile("LOCKED.K04", K04("CA=CONT D=1")); },
                    "LOCKED", kAccessDenied.c_str(),
                    [] { return std::make_shared<DenyingFileSystem>("/LOCKED.K04"); }},
        OpenFailure{"a pipe", [] { ::mkfifo("PIPE.K04", 0644); }, "PIPE", kAccessDenied.c_str()},
        OpenFailure{"a device", [] { fs::create_symlink("/dev/zero", "ZERO.K04"); }, "ZERO",
                    kAccessDenied.c_str()},
        OpenFailure{"a link to nowhere", [] { fs::create_symlink("NOWHERE.K04", "DANGLING.K04"); },
                    "DANGLING", "Указанного файла нет."},
        OpenFailure{"a link loop",
                    [] {
                      fs::create_symlink("LOOP2.K04", "LOOP1.K04");
                      fs::create_symlink("LOOP1.K04", "LOOP2.K04");
                    },
                    "LOOP1", "Маршрут не найден !!!"},
        OpenFailure{"a missing directory", [] {}, "NOPE\\\\X", "Маршрут не найден !!!"}),
    [](const ::testing::TestParamInfo<OpenFailure>& test) {
      std::string name;
      for (char ch : std::string(test.param.what))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(StressFiles, AFileDeletedBetweenTheListingAndTheOpen) {
  PutFile("A.K04", K04("CA=CONT D=1"));
  const std::string keys = "Enter 1 1 Enter F3 Enter Down Enter";  // B.K04, the second entry
  const auto deleteWhileListed = [](fuzzing::CheckingHost& host) {
    host.onWait = [](const Program& p) {
      if (p.windowSlots[window_slot::kOverDialog].IsOpen && fs::exists("B.K04"))
        fs::remove("B.K04");
    };
  };
  PutFile("B.K04", K04("CA=CONT D=2"));
  const SessionReport atMessage = Session(keys, nullptr, deleteWhileListed);
  EXPECT_TRUE(ScreenShows(atMessage, "Указанного файла нет.")) << atMessage.screen;
  EXPECT_EQ(atMessage.bells, 1);
  PutFile("B.K04", K04("CA=CONT D=2"));
  const SessionReport after = Session(keys + " x", nullptr, deleteWhileListed);
  EXPECT_TRUE(after.lastWaitInEditor);
  EXPECT_EQ(RowBits(after.memory, 0), std::string(30, '0') + "11");
  EXPECT_EQ(FileBoxName(after), "noname00.k04");
}

TEST_F(StressFiles, ADirectoryDeletedBetweenTheListingAndEnteringIt) {
  fs::create_directories("SUB/INNER");
  const std::string keys = "Enter 1 1 Enter F3 Enter Down Enter x";  // SUB, after ".."
  const SessionReport r = Session(keys, nullptr, [](fuzzing::CheckingHost& host) {
    host.onWait = [](const Program& p) {
      if (p.windowSlots[window_slot::kOverDialog].IsOpen && fs::exists("SUB"))
        fs::remove_all("SUB");
    };
  });
  EXPECT_TRUE(r.lastWaitInEditor);
  EXPECT_EQ(RowBits(r.memory, 0), std::string(30, '0') + "11");
}

// A read that fails part way: the load has already begun (it clears the
// memory first, as Open always does); what was read stays, and the
// microprogram stays unnamed, so F2 asks for a name.
class FailingReads : public FileSystem {
 public:
  int Read(int fd, void* buffer, size_t size, size_t& done) override {
    if (served_ >= 200) {
      done = 0;
      return EIO;
    }
    const int error = FileSystem::Read(fd, buffer, std::min<size_t>(size, 200 - served_), done);
    served_ += done;
    return error;
  }

 private:
  size_t served_ = 0;
};

TEST_F(StressFiles, AReadFaultPartWayKeepsWhatWasReadAndTheNameUnset) {
  PutFile("TWO.K04", K04("CA=CONT D=3") + K04("CA=CONT D=5"));  // 192 bytes, then a third word
  PutFile("TWO.K04", FileBytes("TWO.K04") + K04("CA=CONT D=7"));
  const SessionReport r = Session("Enter F3" + std::string(kClearField) + "\"TWO\" Enter",
                                  std::make_shared<FailingReads>());
  EXPECT_TRUE(ScreenShows(r, "Неопознанная ошибка !!!")) << r.screen;
  const SessionReport after = Session("Enter F3" + std::string(kClearField) + "\"TWO\" Enter x",
                                      std::make_shared<FailingReads>());
  EXPECT_TRUE(after.lastWaitInEditor);
  EXPECT_EQ(RowBits(after.memory, 0).substr(28), "0011");
  EXPECT_EQ(RowBits(after.memory, 1).substr(28), "0101");
  EXPECT_EQ(RowBits(after.memory, 2), std::string(32, '0'));
  EXPECT_EQ(FileBoxName(after), "noname00.k04");
}

// ---- files far larger than any microprogram ----

TEST_F(StressFiles, AFileOfGigabytesIsReadNoFurtherThanItsFirstMegabyte) {
  // Sparse: two gigabytes of zero bytes (blanks to the reader) take no disk.
  PutFile("BIG.K04", "");
  fs::resize_file("BIG.K04", uintmax_t{2} << 30);
  // The same, after 16 whole addresses: everything that counts comes first.
  std::string full;
  for (int a = 0; a < 16; ++a) full += K04("CA=CONT D=" + std::to_string(a));
  PutFile("FULL.K04", full);
  fs::resize_file("FULL.K04", uintmax_t{2} << 30);

  const std::string open = "Enter 1 Enter F3" + std::string(kClearField);
  const SessionReport big = Session(open + "\"BIG\" Enter");
  EXPECT_TRUE(ScreenShows(big, "Неопознанная ошибка !!!")) << big.screen;
  const SessionReport bigAfter = Session(open + "\"BIG\" Enter x");
  EXPECT_TRUE(bigAfter.lastWaitInEditor);
  EXPECT_EQ(FileBoxName(bigAfter), "noname00.k04");

  const SessionReport whole = Session(open + "\"FULL\" Enter");
  EXPECT_TRUE(whole.lastWaitInEditor) << whole.screen;
  EXPECT_EQ(FileBoxName(whole), "FULL.k04");
  for (int a = 0; a < 16; ++a) EXPECT_EQ(RowBits(whole.memory, a).substr(28), Bits4(a)) << a;
}

// ---- writing where nothing can be written ----

TEST_F(StressFiles, SavingOverAPipeOrADeviceIsRefused) {
  ::mkfifo("PIPE.K04", 0644);
  fs::create_symlink("/dev/null", "NULL.K04");
  for (const char* name : {"PIPE", "NULL"}) {
    const std::string keys = "Enter 1 Enter F2" + std::string(kClearField) + "\"" + name +
                             "\" Enter y x";
    const SessionReport r = Session(keys);
    EXPECT_TRUE(r.lastWaitInEditor) << name;
    EXPECT_EQ(FileBoxName(r), "noname00.k04") << name << ": the save did not happen";
    EXPECT_EQ(RowBits(r.memory, 0), std::string(31, '0') + "1") << name;
  }
  struct stat st {};
  ASSERT_EQ(::lstat("PIPE.K04", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
}

}  // namespace
}  // namespace k1804
