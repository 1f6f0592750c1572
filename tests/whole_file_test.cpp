// The whole-file helpers: bytes kept exactly, and each failure with its errno
// and whether it came before or after the file was opened.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/whole_file.h"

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
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(missing.opened);
  const WholeFileResult folder = ReadWholeFile(dir_, bytes);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_TRUE(folder.opened);
  const WholeFileResult noFolder = WriteWholeFile(dir_ / "no" / "f", "x");
  EXPECT_EQ(noFolder.error, ENOENT);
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
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  ASSERT_TRUE(WriteWholeFile(dir_ / "f", "0123456789").ok());
  ASSERT_TRUE(WriteIntoExistingFile(dir_ / "f", "ab").ok());
  ASSERT_TRUE(ReadWholeFile(dir_ / "f", read).ok());
  EXPECT_EQ(read, "ab23456789");
}

}  // namespace
}  // namespace k1804
