// The whole-file helpers: bytes kept exactly, and each failure with its errno
// and whether it came before or after the file was opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "file_services/file_system.h"
#include "file_services/whole_file.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("k1804-whole-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WholeFileTest, WrittenBytesReadBackExactly) {
  const std::string bytes = std::string("a\0b\r\n", 5) + std::string(200000, '\xFF');
  ASSERT_TRUE(WriteWholeFile(dir_ / "f", bytes).ok());
  ASSERT_TRUE(WriteWholeFile(dir_ / "f", bytes).ok());  // emptied first, not appended to
  std::string read = "left over";
  ASSERT_TRUE(ReadWholeFile(dir_ / "f", read).ok());
  EXPECT_EQ(read, bytes);
}

TEST_F(WholeFileTest, FailuresGiveTheirReason) {
  std::string bytes;
  const WholeFileResult missing = ReadWholeFile(dir_ / "missing", bytes);
  EXPECT_EQ(missing.code, ENOENT);
  EXPECT_FALSE(missing.opened);
  const WholeFileResult folder = ReadWholeFile(dir_, bytes);
  EXPECT_EQ(folder.code, EISDIR);
  EXPECT_TRUE(folder.opened);
  const WholeFileResult noFolder = WriteWholeFile(dir_ / "no" / "f", "x");
  EXPECT_EQ(noFolder.code, ENOENT);
  EXPECT_FALSE(noFolder.opened);
}

// A device or a pipe is written into as it is; a name that is not there is
// not created.
TEST_F(WholeFileTest, WritingIntoAnExistingFileNeitherCreatesNorEmpties) {
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { ReadWholeFile(dir_ / "pipe", read); });
  EXPECT_TRUE(WriteIntoExistingFile(dir_ / "pipe", "through the pipe").ok());
  reader.join();
  EXPECT_EQ(read, "through the pipe");
  const WholeFileResult missing = WriteIntoExistingFile(dir_ / "missing", "x");
  EXPECT_EQ(missing.code, ENOENT);
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  ASSERT_TRUE(WriteWholeFile(dir_ / "f", "0123456789").ok());
  ASSERT_TRUE(WriteIntoExistingFile(dir_ / "f", "ab").ok());
  ASSERT_TRUE(ReadWholeFile(dir_ / "f", read).ok());
  EXPECT_EQ(read, "ab23456789");
}

// A write that takes no byte and reports no error ends the loop with EIO
// instead of trying for ever; partial writes and EINTR go on.
TEST(WriteAllBytes, AWriteThatTakesNothingEnds) {
  static int calls;
  static std::string taken;
  struct Case {
    const char* what;
    WriteCall write;
    int error;
    const char* taken;
  } cases[] = {
      {"nothing taken", [](int, const void*, size_t) -> ssize_t { return ++calls, 0; }, EIO, ""},
      {"one byte a call",
       [](int, const void* data, size_t) -> ssize_t {
         ++calls;
         taken += *static_cast<const char*>(data);
         return 1;
       },
       0, "abc"},
      {"interrupted, then whole",
       [](int, const void* data, size_t size) -> ssize_t {
         if (calls++ == 0) return errno = EINTR, -1;
         taken.append(static_cast<const char*>(data), size);
         return static_cast<ssize_t>(size);
       },
       0, "abc"},
      {"no room", [](int, const void*, size_t) -> ssize_t { return ++calls, errno = ENOSPC, -1; },
       ENOSPC, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls = 0;
    taken.clear();
    EXPECT_EQ(WriteAllBytes(1, "abc", c.write), c.error);
    EXPECT_EQ(taken, c.taken);
    EXPECT_LE(calls, 3);
  }
}

// The same through the safe writer's file system: a file system whose
// writes take nothing fails the write, and what was there stays.
TEST_F(WholeFileTest, TheSafeWriterEndsOnAWriteThatTakesNothing) {
  struct TakesNothing : FileSystem {
    int Write(int, const void*, size_t, size_t& done) override {
      done = 0;
      return 0;
    }
  } system;
  ASSERT_TRUE(WriteWholeFile(dir_ / "kept", "old").ok());
  EXPECT_EQ(WriteFileSafely(system, dir_ / "kept", "new").code, EIO);
  EXPECT_EQ(WriteFileSafely(system, dir_ / "fresh", "new", {.replaceExisting = false}).code, EIO);
  std::string read;
  ASSERT_TRUE(ReadWholeFile(dir_ / "kept", read).ok());
  EXPECT_EQ(read, "old");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

// A file that must be new is never replaced; a device or a pipe is written
// into only when the caller says it is the user's own target.
TEST_F(WholeFileTest, TheSafeWriterKeepsWhatIsThereUnlessToldOtherwise) {
  ASSERT_TRUE(WriteWholeFile(dir_ / "f", "old").ok());
  EXPECT_EQ(WriteFileSafely(dir_ / "f", "new", {.replaceExisting = false}).code, EEXIST);
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  EXPECT_EQ(WriteFileSafely(dir_ / "dangling", "new", {.replaceExisting = false}).code, EEXIST);
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  std::string read;
  ASSERT_TRUE(ReadWholeFile(dir_ / "f", read).ok());
  EXPECT_EQ(read, "old");
  EXPECT_EQ(WriteFileSafely("/dev/null", "x").code, EINVAL);
  EXPECT_EQ(WriteFileSafely("/dev/null", "x", {.intoSpecialFile = true}).code, 0);
  EXPECT_EQ(WriteFileSafely("/dev/full", "x", {.intoSpecialFile = true}).code, ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace k1804
