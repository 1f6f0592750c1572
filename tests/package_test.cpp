// The Debian package: cpack builds it from the build directory, and it holds
// the program, its manual page and the desktop entry that opens the window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace k1804 {
namespace {

// Packs the project once for the whole suite and lets each test examine the result from outside,
// through shell commands and the files they leave. SetUpTestSuite works in a scratch directory
// named after the process id and records its result in static members. SetUp then skips the test
// when a tool is missing, or fails it with the cpack log when packing went wrong. Shell reduces a
// command to its exit code, or -1 when it did not exit normally, so comparing with 0 covers both
// kinds of failure.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
  // The shell's own lookup answers by exit code; the redirect keeps the path it finds out of the
  // test log.
  return Shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// A file that cannot be opened gives an empty string, so the caller's text check fails rather than
// the read.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single quotes keep spaces in a path from splitting the argument; the path must hold no single
// quote itself.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving here keeps work_ empty, which tells TearDownTestSuite that there is nothing to
    // remove.
    if (!HaveProgram("cpack") || !HaveProgram("dpkg-deb")) return;
    const std::filesystem::path build = std::filesystem::path(K1804_BINARY).parent_path();
    work_ = std::filesystem::temp_directory_path() / ("k1804_package_" + std::to_string(::getpid()));
    // An earlier run with the same process id could have left an old package here, which the
    // search below would pick up.
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
    // Packed into a directory of its own, so the build directory stays as it was.
    built_ = Shell("cd " + Quoted(work_) + " && cpack -G DEB --config " +
                   Quoted(build / "CPackConfig.cmake") + " -B " + Quoted(work_ / "out") +
                   " >cpack.log 2>&1") == 0;
    for (const auto& entry : std::filesystem::directory_iterator(work_ / "out"))
      if (entry.path().extension() == ".deb") deb_ = entry.path();
  }
  static void TearDownTestSuite() {
    if (!work_.empty()) std::filesystem::remove_all(work_);
  }

  void SetUp() override {
    if (!HaveProgram("cpack") || !HaveProgram("dpkg-deb"))
      GTEST_SKIP() << "cpack or dpkg-deb is not installed";
    // A fatal failure in SetUp keeps the test body from running, so the bodies use deb_ without
    // checking it.
    ASSERT_TRUE(built_) << ReadFile(work_ / "cpack.log");
    ASSERT_FALSE(deb_.empty()) << ReadFile(work_ / "cpack.log");
  }

  // The output of a command run on the package, e.g. "dpkg-deb -c".
  static std::string Output(const std::string& command) {
    // Each call overwrites the same file, so the text is read back before the next command runs.
    const std::filesystem::path out = work_ / "command.out";
    EXPECT_EQ(Shell(command + " " + Quoted(deb_) + " >" + Quoted(out) + " 2>&1"), 0) << command;
    return ReadFile(out);
  }

  // Static, because GoogleTest makes a new fixture object for each test while the package is built
  // only once.
  static inline std::filesystem::path work_;
  static inline std::filesystem::path deb_;
  static inline bool built_ = false;
};

TEST_F(DebianPackage, HoldsTheProgramTheManualPageAndTheDesktopEntry) {
  const std::string contents = Output("dpkg-deb -c");
  // The space before and the newline after pin the whole path at the end of a listing line, so a
  // longer name does not match.
  EXPECT_NE(contents.find(" ./usr/bin/k1804\n"), std::string::npos) << contents;
#ifdef K1804_HAVE_WINDOW
  EXPECT_NE(contents.find(" ./usr/lib/k1804/k1804-window.so\n"), std::string::npos) << contents;
#endif
  const bool manPage = contents.find(" ./usr/share/man/man1/k1804.1.gz\n") != std::string::npos ||
                       contents.find(" ./usr/share/man/man1/k1804.1\n") != std::string::npos;
  EXPECT_TRUE(manPage) << contents;
  EXPECT_NE(contents.find(" ./usr/share/applications/k1804.desktop\n"), std::string::npos)
      << contents;
  EXPECT_NE(contents.find(" ./usr/share/doc/k1804/batch.md\n"), std::string::npos) << contents;
  EXPECT_NE(contents.find(" ./usr/share/doc/k1804/examples/count_loop.k04\n"), std::string::npos)
      << contents;
  // The newline put in front lets the first control field match the same "\nName: value" pattern
  // as the others.
  const std::string control = "\n" + Output("dpkg-deb -f");
  EXPECT_NE(control.find("\nPackage: k1804\n"), std::string::npos) << control;
  EXPECT_NE(control.find("\nSection: education\n"), std::string::npos) << control;
}

TEST_F(DebianPackage, DesktopEntryOpensTheWindowAndTheManualPageReads) {
  const std::filesystem::path root = work_ / "root";
  ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(deb_) + " " + Quoted(root)), 0);
  const std::string desktop = ReadFile(root / "usr/share/applications/k1804.desktop");
  EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nType=Application\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nExec=k1804 --ui window\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nTerminal=false\n"), std::string::npos) << desktop;

  const std::filesystem::path page = root / "usr/share/man/man1";
  const std::filesystem::path text = work_ / "k1804.1.txt";
  // Compressed or plain, the page ends up as plain text in one file, so a single check serves
  // both.
  const std::string show = std::filesystem::exists(page / "k1804.1.gz")
                               ? "gzip -dc " + Quoted(page / "k1804.1.gz")
                               : "cat " + Quoted(page / "k1804.1");
  ASSERT_EQ(Shell(show + " >" + Quoted(text)), 0);
  // Position 0, not merely found: the title macro must open the page.
  EXPECT_EQ(ReadFile(text).find(".TH K1804 1"), 0u);
}

TEST_F(DebianPackage, PackagedProgramRunsAnExample) {
  const std::filesystem::path root = work_ / "runroot";
  ASSERT_EQ(Shell("dpkg-deb -x " + Quoted(deb_) + " " + Quoted(root)), 0);
  const std::filesystem::path out = work_ / "run.out";
  // The program runs straight from the unpacked tree, on the example packed with it, without being
  // installed.
  ASSERT_EQ(Shell(Quoted(root / "usr/bin/k1804") + " run " +
                  Quoted(root / "usr/share/doc/k1804/examples/count_loop.k04") + " >" +
                  Quoted(out)),
            0);
  EXPECT_NE(ReadFile(out).find("\"result\": \"finished\""), std::string::npos) << ReadFile(out);
}

}  // namespace
}  // namespace k1804
