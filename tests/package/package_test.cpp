// The Debian packages: cpack builds them from the build directory. k1804
// holds the program, its manual page and examples and needs no SDL;
// k1804-window holds the window module and the desktop entry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

namespace k1804 {
namespace {

// Gives the command's exit code, or -1 when the shell did not exit normally, so a comparison with
// an expected code fails in that case too.
int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the same shell that later runs the tools, so both look them up through the same PATH.
bool HaveProgram(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

// A file that cannot be opened reads as an empty string and raises no error, so a failure message
// can print a log that was never written.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The one "Name <address>" line of packaging/maintainer.
std::string ProjectMaintainer() {
  // Blank lines and lines that start with # are skipped; the first other line is the answer.
  std::istringstream lines(
      ReadFile(std::filesystem::path(K1804_SOURCE_DIR) / "packaging/maintainer"));
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty() && line[0] != '#') return line;
  // Reached when the file is absent or holds only comments; the Maintainer check then searches for
  // this text.
  return "(none)";
}

// Single quotes keep spaces and dollar signs from the shell. The path itself must hold no single
// quote, which would end the quoting early.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Packs once for the whole suite, since cpack is slow next to the checks, and shares the result
// through the static members. SetUp runs before each test and turns a failed build into a failure
// with cpack's log. The tests write only below work_, each unpacking into a directory with a name
// of its own.
class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No failure is raised here: work_ and built_ keep their initial values, and SetUp reports the
    // absent tools for each test.
    if (!HaveProgram("cpack") || !HaveProgram("dpkg-deb")) return;
    // CPackConfig.cmake is expected beside the program, so K1804_BINARY must lie directly in the
    // build directory.
    const std::filesystem::path build = std::filesystem::path(K1804_BINARY).parent_path();
    // The process number keeps test processes that run at the same time apart; what an earlier
    // process with the same number left is removed below.
    work_ = std::filesystem::temp_directory_path() /
            ("k1804_package_" + std::to_string(::getpid()));
    std::filesystem::remove_all(work_);
    std::filesystem::create_directories(work_);
    // Packed into a directory of its own, so the build directory stays as it was.
    built_ = Shell("cd " + Quoted(work_) + " && cpack -G DEB --config " +
                   Quoted(build / "CPackConfig.cmake") + " -B " + Quoted(work_ / "out") +
                   " >cpack.log 2>&1") == 0;
    // With an error code, a missing out directory gives an empty loop and no exception. The
    // package paths then stay empty, and SetUp shows the log.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(work_ / "out", ec)) {
      const std::string name = entry.path().filename().string();
      // The underscore that ends the package name matters: "k1804-window_..." does not start with
      // "k1804_", so the two tests never take the same file.
      if (name.starts_with("k1804_") && name.ends_with(".deb")) deb_ = entry.path();
      if (name.starts_with("k1804-window_") && name.ends_with(".deb")) windowDeb_ = entry.path();
    }
  }
  static void TearDownTestSuite() {
    // work_ is empty when the suite found no tools and created nothing.
    if (!work_.empty()) std::filesystem::remove_all(work_);
  }

  void SetUp() override {
    // The order runs from cause to effect: tools, then the build, then the files. A fatal failure
    // here keeps the test body from running on empty paths.
    ASSERT_TRUE(HaveProgram("cpack") && HaveProgram("dpkg-deb"))
        << "cpack or dpkg-deb is not installed (scripts/setup installs them)";
    ASSERT_TRUE(built_) << ReadFile(work_ / "cpack.log");
    ASSERT_FALSE(deb_.empty()) << ReadFile(work_ / "cpack.log");
#ifdef K1804_HAVE_WINDOW
    ASSERT_FALSE(windowDeb_.empty()) << ReadFile(work_ / "cpack.log");
#endif
  }

  // The output of a command run on a package, e.g. "dpkg-deb -c".
  static std::string Output(const std::string& command, const std::filesystem::path& deb = deb_) {
    // Every call writes the same file, stderr included, so the text is read back before the next
    // call can replace it.
    const std::filesystem::path out = work_ / "command.out";
    EXPECT_EQ(Shell(command + " " + Quoted(deb) + " >" + Quoted(out) + " 2>&1"), 0) << command;
    return ReadFile(out);
  }
  static std::string Control(const std::filesystem::path& deb) {
    // The added newline lets a check search for "\nPackage: k1804\n" and match a whole line even
    // when it is the first one.
    return "\n" + Output("dpkg-deb -f", deb);
  }
  // Unpacks the packages into a fresh directory, as dpkg would install them.
  static std::filesystem::path Unpacked(const std::string& name,
                                        const std::vector<std::filesystem::path>& debs) {
    const std::filesystem::path root = work_ / name;
    std::filesystem::remove_all(root);
    // All packages go into one root, so a program and a module from two packages lie together as
    // after an installation.
    for (const auto& deb : debs)
      EXPECT_EQ(Shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root)), 0) << deb;
    return root;
  }

  // Set by SetUpTestSuite and only read afterwards; an empty path means that the package was not
  // found.
  static inline std::filesystem::path work_;
  static inline std::filesystem::path deb_;
  static inline std::filesystem::path windowDeb_;
  static inline bool built_ = false;
};

// Matches a whole path in a "dpkg-deb -c" listing, where it stands at the end of the line after "
// ./". The newline stops "usr/bin/k1804" from matching a longer name such as
// "usr/bin/k1804-window".
bool Has(const std::string& listing, const std::string& path) {
  return listing.find(" ./" + path + "\n") != std::string::npos;
}

TEST_F(DebianPackage, HoldsTheProgramTheManualPageTheExamplesAndNoSdl) {
  const std::string contents = Output("dpkg-deb -c");
  EXPECT_TRUE(Has(contents, "usr/bin/k1804")) << contents;
  // The page may be packed compressed or plain; either form will do.
  EXPECT_TRUE(Has(contents, "usr/share/man/man1/k1804.1.gz") ||
              Has(contents, "usr/share/man/man1/k1804.1"))
      << contents;
  EXPECT_TRUE(Has(contents, "usr/share/man/ru/man1/k1804.1.gz") ||
              Has(contents, "usr/share/man/ru/man1/k1804.1"))
      << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804/batch.md")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804/batch.ru.md")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804/copyright")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804/changelog.gz")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804/examples/count_loop.k04")) << contents;
  // What must be absent is sought as a bare piece of text, so it is found in any directory, where
  // Has would need the full path.
  EXPECT_EQ(contents.find("k1804-window.so"), std::string::npos) << contents;
  EXPECT_EQ(contents.find(".desktop"), std::string::npos) << contents;
  // the students' part of the labs, without the teacher's references and cases
  for (const char* piece : {"task.en.md", "task.ru.md", "lab1.k04", "lab1.exp"})
    EXPECT_TRUE(Has(contents, std::string("usr/share/k1804/labs/lab1/") + piece)) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/k1804/labs/lab14/task.ru.md")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/k1804/labs/README.md")) << contents;
  EXPECT_EQ(contents.find("teacher"), std::string::npos) << contents;
  EXPECT_EQ(contents.find("solutions"), std::string::npos) << contents;

  const std::string control = Control(deb_);
  EXPECT_NE(control.find("\nPackage: k1804\n"), std::string::npos) << control;
  EXPECT_NE(control.find("\nSection: education\n"), std::string::npos) << control;
  // The search covers the whole control text, not only the dependencies, and is case-sensitive:
  // "libsdl2" fails it, "SDL" in a description does not.
  EXPECT_EQ(control.find("sdl"), std::string::npos) << control;
  EXPECT_EQ(control.find("example.org"), std::string::npos) << control;
  // The project's identity, whoever builds: never the builder's login or host.
  EXPECT_NE(control.find("\nMaintainer: " + ProjectMaintainer() + "\n"), std::string::npos)
      << control;
  // A private module asks for no ldconfig run: no maintainer scripts at all.
  const std::string scripts = Output("dpkg-deb -I");
  // "dpkg-deb -I" lists the control files by name, so a maintainer script would show up here.
  EXPECT_EQ(scripts.find("postinst"), std::string::npos) << scripts;
  EXPECT_EQ(scripts.find("postrm"), std::string::npos) << scripts;
}

#ifdef K1804_HAVE_WINDOW
TEST_F(DebianPackage, TheWindowPackageHoldsTheModuleAndTheDesktopEntry) {
  const std::string contents = Output("dpkg-deb -c", windowDeb_);
  // Only the end of the path is checked, which leaves the library directory above it open.
  EXPECT_NE(contents.find("/k1804/k1804-window.so\n"), std::string::npos) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/applications/k1804.desktop")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/icons/hicolor/scalable/apps/k1804.svg")) << contents;
  EXPECT_TRUE(Has(contents, "usr/share/doc/k1804-window/copyright")) << contents;
  EXPECT_FALSE(Has(contents, "usr/bin/k1804")) << contents;
  const std::string control = Control(windowDeb_);
  EXPECT_NE(control.find("\nPackage: k1804-window\n"), std::string::npos) << control;
  // An exact-version dependency: the module goes only with the program of one version, whichever
  // that is.
  EXPECT_NE(control.find("k1804 (= "), std::string::npos) << control;
  EXPECT_NE(control.find("libsdl2"), std::string::npos) << control;
  const std::string scripts = Output("dpkg-deb -I", windowDeb_);
  EXPECT_EQ(scripts.find("postinst"), std::string::npos) << scripts;

  // The listing gives names only; to read the files the package must be unpacked.
  const std::filesystem::path root = Unpacked("desktop", {windowDeb_});
  const std::string desktop = ReadFile(root / "usr/share/applications/k1804.desktop");
  EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nType=Application\n"), std::string::npos) << desktop;
  // %f stands for the one file that the desktop passes to the program.
  EXPECT_NE(desktop.find("\nExec=k1804 --ui window %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nTerminal=false\n"), std::string::npos) << desktop;
  // A double click on a .k04 file opens it in the window.
  EXPECT_NE(desktop.find("\nMimeType=application/x-k1804-microprogram;\n"), std::string::npos)
      << desktop;
  // The type declared here must be spelled as in the desktop entry's MimeType line, since that
  // name alone joins the *.k04 pattern to the program.
  const std::string mime = ReadFile(root / "usr/share/mime/packages/k1804.xml");
  EXPECT_NE(mime.find("<mime-type type=\"application/x-k1804-microprogram\">"), std::string::npos)
      << mime;
  EXPECT_NE(mime.find("<glob pattern=\"*.k04\"/>"), std::string::npos) << mime;
}

TEST_F(DebianPackage, TheInstalledProgramFindsTheWindowModuleOnlyWithItsPackage) {
  const std::filesystem::path alone = Unpacked("alone", {deb_});
  const std::filesystem::path out = work_ / "window.out";
  // Without the module the program must end with code 1 and name the file it looked for.
  EXPECT_EQ(Shell(Quoted(alone / "usr/bin/k1804") + " --ui window >" + Quoted(out) + " 2>&1"), 1);
  EXPECT_NE(ReadFile(out).find("k1804-window.so was not found"), std::string::npos)
      << ReadFile(out);
  // With both it opens the window (offscreen) and waits for keys until
  // timeout ends it.
  const std::filesystem::path both = Unpacked("both", {deb_, windowDeb_});
  // timeout returns 124 when it had to end the command, so 124 shows the program was still running
  // after 2 seconds. A program that fails to open the window returns its own code sooner.
  EXPECT_EQ(Shell("SDL_VIDEODRIVER=offscreen timeout 2 " + Quoted(both / "usr/bin/k1804") +
                  " --ui window >" + Quoted(out) + " 2>&1"),
            124)
      << ReadFile(out);
}
#endif

TEST_F(DebianPackage, TheManualPagesAreDatedByTheBuild) {
  const std::filesystem::path root = Unpacked("man", {deb_});
  for (const char* folder : {"usr/share/man/man1", "usr/share/man/ru/man1"}) {
    SCOPED_TRACE(folder);
    const std::filesystem::path page = root / folder;
    const std::filesystem::path text = work_ / "k1804.1.txt";
    const std::string show = std::filesystem::exists(page / "k1804.1.gz")
                                 ? "gzip -dc " + Quoted(page / "k1804.1.gz")
                                 : "cat " + Quoted(page / "k1804.1");
    ASSERT_EQ(Shell(show + " >" + Quoted(text)), 0);
    const std::string manual = ReadFile(text);
    // Position 0 means that the page begins with its title line, with nothing before it.
    EXPECT_EQ(manual.find(".TH K1804 1 \""), 0u) << manual.substr(0, 80);
    // Only the title line is matched, so a date or version further down cannot satisfy the
    // pattern.
    const std::string heading = manual.substr(0, manual.find('\n'));
    EXPECT_TRUE(
        std::regex_search(heading, std::regex("^\\.TH K1804 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" "
                                              "\"k1804 [0-9]+\\.[0-9]+\\.[0-9]+\"")))
        << heading;
  }
}

TEST_F(DebianPackage, PackagedProgramRunsAnExample) {
  const std::filesystem::path root = Unpacked("runroot", {deb_});
  const std::filesystem::path out = work_ / "run.out";
  // Only stdout goes to the file; a failed run stops the test before its result is read.
  ASSERT_EQ(
      Shell(Quoted(root / "usr/bin/k1804") + " run " +
            Quoted(root / "usr/share/doc/k1804/examples/count_loop.k04") + " >" + Quoted(out)),
      0);
  EXPECT_NE(ReadFile(out).find("\"result\": \"finished\""), std::string::npos) << ReadFile(out);
}

// A class's folder from the packaged program alone: the labs are in the program.
TEST_F(DebianPackage, PackagedProgramHandsOutTheLabs) {
  const std::filesystem::path root = Unpacked("labsroot", {deb_});
  const std::filesystem::path classFolder = work_ / "class";
  ASSERT_EQ(Shell(Quoted(root / "usr/bin/k1804") + " labs " + Quoted(classFolder) + " >" +
                  Quoted(work_ / "labs.out")),
            0)
      << ReadFile(work_ / "labs.out");
  // The lab that the command writes must equal, byte for byte, the copy installed under usr/share,
  // so that students get the same text either way.
  EXPECT_EQ(ReadFile(classFolder / "lab14" / "lab14.k04"),
            ReadFile(root / "usr/share/k1804/labs/lab14/lab14.k04"));
  EXPECT_FALSE(std::filesystem::exists(classFolder / "teacher"));
}

TEST_F(DebianPackage, LintianFindsNoErrors) {
  ASSERT_TRUE(HaveProgram("lintian")) << "lintian is not installed (scripts/setup installs it)";
  std::string debs = Quoted(deb_);
  // In a build without the window module the path is empty, and quoting it would hand lintian an
  // empty argument.
  if (!windowDeb_.empty()) debs += " " + Quoted(windowDeb_);
  const std::filesystem::path out = work_ / "lintian.out";
  // With "--fail-on error" warnings leave the exit code at 0; only errors change it.
  EXPECT_EQ(Shell("lintian --fail-on error " + debs + " >" + Quoted(out) + " 2>&1"), 0)
      << ReadFile(out);
  EXPECT_EQ(ReadFile(out).find("\nE: "), std::string::npos) << ReadFile(out);
}

}  // namespace
}  // namespace k1804
