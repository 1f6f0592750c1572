// The interactive program's command line: a file to open at start, words that
// are neither, the picture choice, and a window without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace k1804 {
namespace {

struct Outcome {
  int code = -1;
  std::string err;
};

// Runs k1804 with the arguments under the environment changes given as
// "env …" words, with no terminal on its input; ends it after 10 seconds.
Outcome RunK1804(const std::string& environment, const std::string& arguments) {
  const std::string errFile = (std::filesystem::temp_directory_path() /
                               ("k1804-cli-" + std::to_string(getpid()) + ".err"))
                                  .string();
  const std::string command = "env " + environment + " timeout 10 '" K1804_BINARY "' " + arguments +
                              " </dev/null >/dev/null 2>'" + errFile + "'";
  const int status = std::system(command.c_str());
  Outcome o;
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream s;
  s << in.rdbuf();
  o.err = s.str();
  std::filesystem::remove(errFile);
  return o;
}

// A word that is neither a file nor a command stays a usage error, with the
// nearest command, also now that a file may stand there.
TEST(CommandLine, AWordThatIsNeitherACommandNorAFileSuggestsTheNearestCommand) {
  struct Case {
    const char* arguments;
    const char* said;
  };
  for (const Case& c :
       {Case{"rn", "Did you mean 'run'?"}, Case{"dsi", "Did you mean 'dis'?"},
        Case{"--ui terminal scrip", "Did you mean 'script'?"}, Case{"loop.k04 rn", "rn"}}) {
    const Outcome o = RunK1804("", c.arguments);
    EXPECT_EQ(o.code, 2) << c.arguments;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << c.arguments << ": " << o.err;
  }
}

// A word ending in .k04 or naming a file is a file: the program goes on to
// start (and here finds no terminal), instead of a usage error.
TEST(CommandLine, FileWordsStartTheProgram) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("k1804-cli-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "plain") << "0\r\n";
  for (const std::string& word :
       {std::string("missing.k04"), std::string("MISSING.K04"), (dir / "plain").string()}) {
    const Outcome o = RunK1804("-u DISPLAY -u WAYLAND_DISPLAY", "--ui terminal '" + word + "'");
    EXPECT_EQ(o.code, 1) << word << ": " << o.err;
    EXPECT_NE(o.err.find("not a terminal"), std::string::npos) << word << ": " << o.err;
  }
  std::filesystem::remove_all(dir);
}

// The word after an option of the program that takes a value is that value,
// never the file to open, even when it looks like one.
TEST(CommandLine, AnOptionsValueIsNoStartFile) {
  for (const char* option : {"--ui", "--picture"}) {
    const Outcome o = RunK1804("", std::string(option) + " odd.k04");
    EXPECT_EQ(o.code, 2) << option;
    EXPECT_NE(o.err.find(std::string(option) + ": odd.k04 not in {"), std::string::npos)
        << option << ": " << o.err;
  }
}

TEST(CommandLine, AnUnknownPictureChoiceIsAUsageError) {
  const Outcome env = RunK1804("K1804_PICTURE=ascii", "--ui terminal");
  EXPECT_EQ(env.code, 2);
  EXPECT_NE(env.err.find("K1804_PICTURE=ascii"), std::string::npos) << env.err;
  EXPECT_NE(env.err.find("auto|kitty|sixel|iterm|symbols|text"), std::string::npos) << env.err;
  EXPECT_NE(RunK1804("", "--ui terminal --picture ascii").code, 0);
  // a valid choice goes on to start
  EXPECT_EQ(RunK1804("K1804_PICTURE=text", "--ui terminal").code, 1);
}

#ifdef K1804_HAVE_WINDOW
// SDL's invisible drivers are not a window: the program says so and ends,
// instead of running where nobody can see it.
TEST(WindowWithoutDisplay, EndsWithAMessage) {
  for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                  "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99"}) {
    const Outcome o = RunK1804(environment, "--ui window");
    EXPECT_EQ(o.code, 1) << environment << ": " << o.err;
    EXPECT_NE(o.err.find("no display: "), std::string::npos) << environment << ": " << o.err;
  }
}

// Without --ui the terminal is taken when no window can be opened: here the
// terminal is missing too, and that is what the program reports.
TEST(WindowWithoutDisplay, WithoutUiTheTerminalIsTried) {
  const Outcome o = RunK1804("-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99", "");
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_NE(o.err.find("not a terminal"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("no display"), std::string::npos) << o.err;
}
#endif

}  // namespace
}  // namespace k1804
