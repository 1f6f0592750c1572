// The script host's keys read as they come: from a stream in chunks, the
// same tokens as from the whole text, wherever a chunk happens to end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/script/script_host.h"

namespace k1804 {
namespace {

constexpr size_t kChunk = 1 << 16;  // what the reader takes from a stream at a time

std::vector<KeyToken> ReadFromStream(const std::string& text) {
  std::istringstream in(text);
  KeyTokenReader reader(in);
  std::vector<KeyToken> tokens;
  for (KeyToken t; reader.Next(t);) tokens.push_back(t);
  return tokens;
}

std::string ErrorOfStream(const std::string& text) {
  try {
    ReadFromStream(text);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

void ExpectSameTokens(const std::vector<KeyToken>& a, const std::vector<KeyToken>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].bytes, b[i].bytes) << "token " << i;
    EXPECT_EQ(a[i].idlePolls, b[i].idlePolls) << "token " << i;
  }
}

// A token placed so that the first chunk ends inside it, at every place of it.
TEST(ScriptKeys, StreamReadsTheSameTokensWhereverAChunkEnds) {
  const std::vector<std::string> straddling = {
      "Idle:123456", "C-F1", "\"Привет\"", "\"a\\\"b\\\\c\"", "\"x y\"", "Byte:255", "Ж"};
  for (const std::string& token : straddling) {
    for (size_t cut = 0; cut <= token.size(); ++cut) {
      std::string text(kChunk - cut, ' ');
      text.replace(0, 5, "F6 1 ");
      text += token + " Esc";
      const std::vector<KeyToken> whole = ParseKeyTokens(text);
      ASSERT_GE(whole.size(), 4u);
      ExpectSameTokens(ReadFromStream(text), whole);
    }
  }
}

TEST(ScriptKeys, BadTokensAreNamedAlsoAfterManyChunks) {
  const std::string far(3 * kChunk, ' ');
  EXPECT_EQ(ErrorOfStream("F1" + far + "Blah F2"), "bad key token 'Blah': unknown key name");
  EXPECT_EQ(ErrorOfStream(far + "\"Ωabc\""),
            "bad key token '\"Ω': no such character in code page 866");
  // An open quote runs to the end; the message shows only its beginning.
  const std::string message = ErrorOfStream("F1 \"" + std::string(2 * kChunk, 'a'));
  EXPECT_EQ(message, "bad key token '\"" + std::string(39, 'a') + "...' (" +
                         std::to_string(1 + 2 * kChunk) + " bytes): unterminated text");
  EXPECT_EQ(ErrorOfStream("\"ab\\"), "bad key token '\"ab\\': unterminated text");
}

// The host typing from a reader: the same session as from a list, Idle
// tokens and an automatic run included.
TEST(ScriptKeys, SessionFromAReaderEqualsTheSessionFromAList) {
  const std::string keys =
      "Space 1 0 1 Enter Down \"11\" Enter F6 F6 Idle:500 Esc F5 F6 Idle:3 F6 Right";
  const ScriptSession fromList = RunScript(keys);
  std::istringstream in(keys);
  const ScriptSession fromStream = RunScript(std::make_unique<KeyTokenReader>(in));
  EXPECT_EQ(fromStream.Dump(), fromList.Dump());
  EXPECT_FALSE(fromStream.host->tokensLeft());
  EXPECT_EQ(fromStream.program->machine.RegisterFile, fromList.program->machine.RegisterFile);
}

// `k1804 script --keys-file`: a long file read as it is typed gives the
// session of the same keys; a bad token anywhere in a file stops the command
// before anything runs, the dump not written.
TEST(ScriptKeys, KeysFileIsCheckedWholeThenTypedAsItIsRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("k1804-keys-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string keys = "Space";
  for (int i = 0; i < 40000; ++i) keys += i % 3 ? " Right" : " 1 Left";
  keys += " Enter";
  auto runWith = [&](const std::string& text) {
    std::ofstream(dir / "keys.txt", std::ios::binary) << text;
    fs::remove(dir / "screen.txt");
    const std::string command = "'" K1804_BINARY "' script --keys-file '" +
                                (dir / "keys.txt").string() + "' --screen '" +
                                (dir / "screen.txt").string() + "' 2>'" +
                                (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  auto slurp = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(runWith(keys), 0);
  EXPECT_EQ(slurp(dir / "screen.txt"), RunScript(keys).Dump());
  EXPECT_EQ(runWith(keys + " F10 Bogus"), 2);
  EXPECT_FALSE(fs::exists(dir / "screen.txt"));
  EXPECT_EQ(slurp(dir / "err.txt"), "k1804 script: bad key token 'Bogus': unknown key name\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace k1804
