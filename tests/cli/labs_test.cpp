// The lab course is right by construction: for every lab the teacher's
// reference passes the public cases and the teacher's own, the start file does
// not, a program that only loads the reference's final values fails the
// teacher's random cases, and a typical wrong solution fails naming what
// differs. The references together execute every code of the machine, and
// `k1804 labs` hands out exactly the students' part.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace k1804 {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = K1804_SOURCE_DIR;
const fs::path kLabs = kSource / "labs";
const fs::path kTeacher = kLabs / "teacher";
constexpr int kLabCount = 14;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string Binary() { return std::string("'") + K1804_BINARY + "'"; }

struct Outcome {
  int exitCode = -1;
  std::string out;
};

// A shell command's standard output and exit code.
Outcome Shell(const std::string& command) {
  Outcome o;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) o.out.append(buffer, n);
    const int status = pclose(pipe);
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return o;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The start address an expectation file names ("start=4"), else 0.
int StartOf(const fs::path& expectations) {
  for (const std::string& line : Lines(ReadText(expectations)))
    if (line.rfind("start=", 0) == 0) return std::stoi(line.substr(6));
  return 0;
}

// The code spans of a statement (`...`), which both languages share.
std::multiset<std::string> CodeSpans(const std::string& text) {
  std::multiset<std::string> found;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    found.insert(text.substr(open + 1, close - open - 1));
    open = close;
  }
  return found;
}

class Scratch {
 public:
  explicit Scratch(const std::string& name)
      : dir_(fs::temp_directory_path() / ("k1804-labs-" + std::to_string(getpid()) + "-" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

  // The listing assembled into the scratch folder.
  fs::path Assemble(const fs::path& listing, const std::string& name) const {
    const fs::path k04 = dir_ / (name + ".k04");
    const Outcome o = Shell(Binary() + " asm " + Quoted(listing) + " -o " + Quoted(k04) + " 2>&1");
    EXPECT_EQ(o.exitCode, 0) << listing << ": " << o.out;
    return k04;
  }

 private:
  fs::path dir_;
};

class Lab : public ::testing::TestWithParam<int> {
 protected:
  std::string Name() const { return "lab" + std::to_string(GetParam()); }
  fs::path Folder() const { return kLabs / Name(); }
  fs::path PublicFile() const { return Folder() / (Name() + ".exp"); }
  fs::path TeachersFile() const { return kTeacher / (Name() + ".exp"); }
  fs::path Reference() const { return kTeacher / (Name() + ".txt"); }

  // The one jsonl result of `k1804 check` for the file against the files.
  nlohmann::json Check(const fs::path& k04, const std::vector<fs::path>& expectations,
                       const std::string& more = "") const {
    std::string command = Binary() + " check " + Quoted(k04);
    for (const fs::path& e : expectations) command += " --expect-file " + Quoted(e);
    const Outcome o = Shell(command + " --format jsonl " + more);
    const std::vector<std::string> lines = Lines(o.out);
    EXPECT_EQ(lines.size(), 1u) << "one result for one file: " << o.out;
    return nlohmann::json::parse(lines.empty() ? std::string() : lines[0], nullptr, false);
  }

  Scratch scratch_{Name()};
};

TEST_P(Lab, HasEveryPieceOfItsLayout) {
  for (const fs::path& piece :
       {Folder() / "task.ru.md", Folder() / "task.en.md", Folder() / (Name() + ".k04"),
        PublicFile(), TeachersFile(), Reference()})
    EXPECT_TRUE(fs::is_regular_file(piece)) << piece;
  const std::string ru = ReadText(Folder() / "task.ru.md");
  const std::string en = ReadText(Folder() / "task.en.md");
  // Both statements give the same fields, values and commands.
  EXPECT_EQ(CodeSpans(ru), CodeSpans(en));
  // Each says how to hand the work in: Save As under a name of one's own, or
  // the page's Download; and none sends the student to F2 for it.
  for (const std::string* text : {&ru, &en}) {
    EXPECT_NE(text->find("`Сохранить как...`"), std::string::npos) << Name();
    EXPECT_NE(text->find("`Скачать`"), std::string::npos) << Name();
    EXPECT_NE(text->find("`ivanov_" + Name() + ".k04`"), std::string::npos) << Name();
    EXPECT_NE(text->find("`" + Name() + ".k04`"), std::string::npos) << Name();
  }
  // The public file is the student's: it runs without the teacher's reference.
  const std::string publicText = ReadText(PublicFile());
  for (const char* word : {"reference", "random", "\nseed"})
    EXPECT_EQ(publicText.find(word), std::string::npos) << Name() << ": " << word;
}

TEST_P(Lab, ReferencePassesThePublicAndTheTeachersFiles) {
  const fs::path k04 = scratch_.Assemble(Reference(), "reference");
  for (const std::string seed : {"", "--seed 7", "--seed 20270102"}) {
    const nlohmann::json result = Check(k04, {PublicFile(), TeachersFile()}, seed);
    EXPECT_EQ(result.value("verdict", ""), "pass") << seed << " " << result.dump();
    EXPECT_GT(result.value("cases", 0), 20) << result.dump();
  }
}

TEST_P(Lab, StartFileFailsThePublicFile) {
  const nlohmann::json result = Check(Folder() / (Name() + ".k04"), {PublicFile()});
  ASSERT_TRUE(result.is_object());
  EXPECT_NE(result.value("verdict", ""), "pass") << result.dump();
  EXPECT_NE(result.value("verdict", ""), "error") << result.dump();
}

// A program that loads, from the start address on, the values the reference
// ends with: it knows the answer for one set of inputs and nothing else.
TEST_P(Lab, ConstantLoaderFailsTheTeachersFile) {
  const fs::path reference = scratch_.Assemble(Reference(), "reference");
  const int start = StartOf(TeachersFile());
  const std::vector<std::string> runLines = Lines(
      CommandOutput(Binary() + " run " + Quoted(reference) + " --start " + std::to_string(start)));
  ASSERT_FALSE(runLines.empty());
  const nlohmann::json last = nlohmann::json::parse(runLines.back());
  ASSERT_EQ(last.at("result"), "finished") << runLines.back();
  std::ostringstream loader;
  int address = start;
  const auto row = [&] {
    const std::string text = (address < 10 ? "0" : "") + std::to_string(address) + ": ";
    ++address;
    return text;
  };
  for (int r = 0; r < 16; ++r)
    if (const int value = last.at("R")[r].get<int>(); value != 0)
      loader << row() << "IS=\"D 0\" ID=RB=F B=" << r << " D=" << value << " CA=CONT\n";
  if (const int q = last.at("Q").get<int>(); q != 0)
    loader << row() << "IS=\"D 0\" ID=Q=F D=" << q << " CA=CONT\n";
  const fs::path listing = scratch_.dir() / "loader.txt";
  WriteText(listing, loader.str());
  const fs::path k04 = scratch_.Assemble(listing, "loader");

  const nlohmann::json result = Check(k04, {TeachersFile()});
  EXPECT_EQ(result.value("verdict", ""), "fail") << loader.str() << result.dump();
}

// The fixture's "; differs: R1 Q" line names what the first failing case
// reports, a value or a requirement ("uses").
TEST_P(Lab, TypicalWrongSolutionFailsNamingWhatDiffers) {
  const fs::path listing = kSource / "tests" / "fixtures" / "labs" / (Name() + "_wrong.txt");
  const std::string text = ReadText(listing);
  const size_t at = text.find("; differs:");
  ASSERT_NE(at, std::string::npos) << listing;
  std::set<std::string> expected;
  std::istringstream words(text.substr(at + 10, text.find('\n', at) - at - 10));
  for (std::string word; words >> word;) expected.insert(word);
  ASSERT_FALSE(expected.empty());

  const nlohmann::json result = Check(scratch_.Assemble(listing, "wrong"),
                                      {PublicFile(), TeachersFile()});
  ASSERT_EQ(result.value("verdict", ""), "fail") << result.dump();
  std::set<std::string> named;
  for (const auto& failure : result.at("failed"))
    named.insert(failure.at("name").get<std::string>());
  EXPECT_EQ(named, expected) << result.dump();
}

INSTANTIATE_TEST_SUITE_P(Labs, Lab, ::testing::Range(1, kLabCount + 1),
                         [](const auto& test) { return "lab" + std::to_string(test.param); });

TEST(Labs, EveryNumberedFolderIsALab) {
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(kLabs))
    if (entry.is_directory() && entry.path().filename() != "teacher") ++folders;
  EXPECT_EQ(folders, kLabCount);
}

TEST(Labs, TeachersFilesStayOutOfTheStudentsFolders) {
  for (int n = 1; n <= kLabCount; ++n) {
    const std::string name = "lab" + std::to_string(n);
    std::set<std::string> pieces;
    for (const auto& entry : fs::directory_iterator(kLabs / name))
      pieces.insert(entry.path().filename().string());
    EXPECT_EQ(pieces,
              (std::set<std::string>{"task.ru.md", "task.en.md", name + ".k04", name + ".exp"}));
  }
}

// Every IS, IF and ID code, every linkage code M under a shift destination and
// all sixteen jump codes run in some reference, a return address lies under
// another on the stack, and Q is an ALU operand (IS 0, 2 and 6 among the codes).
TEST(Labs, ReferencesTogetherExecuteEveryCode) {
  Scratch scratch("coverage");
  std::set<int> is, alu, id, ca, linkage;
  int lowestPointer = 3;
  for (int n = 1; n <= kLabCount; ++n) {
    const std::string name = "lab" + std::to_string(n);
    const fs::path k04 = scratch.Assemble(kTeacher / (name + ".txt"), name);
    const std::string start = std::to_string(StartOf(kTeacher / (name + ".exp")));
    for (const std::string& line :
         Lines(CommandOutput(Binary() + " run " + Quoted(k04) + " --trace --start " + start +
                             " --max-cycles 1000"))) {
      const nlohmann::json cycle = nlohmann::json::parse(line);
      if (!cycle.contains("cycle")) continue;
      is.insert(cycle.at("IS").get<int>());
      alu.insert(cycle.at("IF").get<int>());
      id.insert(cycle.at("ID").get<int>());
      ca.insert(cycle.at("CA").get<int>());
      if (cycle.at("ID").get<int>() >= 4) linkage.insert(cycle.at("M").get<int>());
      lowestPointer = std::min(lowestPointer, cycle.at("StackPointer").get<int>());
    }
  }
  std::set<int> eight, sixteen;
  for (int code = 0; code < 16; ++code) (code < 8 ? eight : sixteen).insert(code);
  sixteen.insert(eight.begin(), eight.end());
  EXPECT_EQ(is, eight);
  EXPECT_EQ(alu, eight);
  EXPECT_EQ(id, eight);
  EXPECT_EQ(ca, sixteen);
  EXPECT_EQ(linkage, (std::set<int>{0, 1, 2, 3}));
  EXPECT_LE(lowestPointer, 1) << "no moment with two addresses on the stack";
}

// ---- k1804 labs DIR ----

// Every file the command hands out, relative to the labs' folder.
std::set<std::string> StudentsPart() {
  std::set<std::string> files{"README.md"};
  for (int n = 1; n <= kLabCount; ++n) {
    const std::string name = "lab" + std::to_string(n);
    for (const std::string& piece :
         std::vector<std::string>{"task.ru.md", "task.en.md", name + ".k04", name + ".exp"})
      files.insert(name + "/" + piece);
  }
  return files;
}

std::set<std::string> FilesUnder(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).generic_string());
  return files;
}

TEST(LabsCommand, WritesTheStudentsPartIntoANewFolder) {
  Scratch scratch("command-new");
  const fs::path dir = scratch.dir() / "group 101" / "labs";  // nested, with a blank
  const Outcome o = Shell(Binary() + " labs " + Quoted(dir) + " 2>&1");
  EXPECT_EQ(o.exitCode, 0) << o.out;
  EXPECT_EQ(FilesUnder(dir), StudentsPart());
  for (const std::string& file : StudentsPart())
    EXPECT_EQ(ReadText(dir / file), ReadText(kLabs / file)) << file;
  EXPECT_NE(o.out.find((dir / "lab3" / "lab3.k04").string() + ": written\n"), std::string::npos)
      << o.out;
  const std::string count = std::to_string(StudentsPart().size());
  EXPECT_NE(o.out.find(count + " files in " + dir.string() + ": " + count + " written, 0 kept\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("teacher"), std::string::npos) << o.out;
}

TEST(LabsCommand, KeepsWhatIsThereUnlessForced) {
  Scratch scratch("command-keep");
  const fs::path dir = scratch.dir() / "class";
  ASSERT_EQ(Shell(Binary() + " labs " + Quoted(dir) + " >/dev/null 2>&1").exitCode, 0);
  // A student's work saved over the start file, and a file of the class's own.
  WriteText(dir / "lab3" / "lab3.k04", "the student's own work");
  WriteText(dir / "lab3" / "notes.txt", "notes");
  fs::remove(dir / "lab5" / "task.en.md");

  const Outcome again = Shell(Binary() + " labs " + Quoted(dir) + " 2>&1");
  EXPECT_EQ(again.exitCode, 0) << again.out;
  EXPECT_EQ(ReadText(dir / "lab3" / "lab3.k04"), "the student's own work");
  EXPECT_EQ(ReadText(dir / "lab5" / "task.en.md"), ReadText(kLabs / "lab5" / "task.en.md"));
  EXPECT_NE(again.out.find((dir / "lab3" / "lab3.k04").string() +
                           ": kept (it exists; --force replaces it)\n"),
            std::string::npos)
      << again.out;
  const size_t all = StudentsPart().size();
  EXPECT_NE(again.out.find(": 1 written, " + std::to_string(all - 1) + " kept\n"),
            std::string::npos)
      << again.out;

  const Outcome forced = Shell(Binary() + " labs " + Quoted(dir) + " --force 2>&1");
  EXPECT_EQ(forced.exitCode, 0) << forced.out;
  EXPECT_EQ(ReadText(dir / "lab3" / "lab3.k04"), ReadText(kLabs / "lab3" / "lab3.k04"));
  EXPECT_EQ(ReadText(dir / "lab3" / "notes.txt"), "notes");  // not the command's to touch
  EXPECT_NE(forced.out.find(": " + std::to_string(all) + " written, 0 kept\n"), std::string::npos)
      << forced.out;
}

// A session as the teacher's guide and lab 1 describe it, on the script host:
// the class's folder from `k1804 labs`, the start file opened by typing its
// name, the two rows of the answer typed from the right and stored with Enter,
// the work saved with Save As under the student's own name, then graded.
TEST(LabsCommand, ASessionFromTheClassFolderToTheGrade) {
  Scratch scratch("session");
  const fs::path lab1 = scratch.dir() / "group" / "lab1";
  ASSERT_EQ(Shell(Binary() + " labs " + Quoted(scratch.dir() / "group") + " >/dev/null").exitCode,
            0);
  // The reference's rows 2 and 3 as keystrokes: the 32 cells, rightmost first.
  const fs::path reference = scratch.Assemble(kTeacher / "lab1.txt", "reference");
  const std::vector<std::string> listing = Lines(
      CommandOutput(Binary() + " dis " + Quoted(reference)));
  ASSERT_GE(listing.size(), 5u);
  const auto typed = [&](const std::string& line) {
    std::string cells;
    for (char c : line.substr(4, 39))
      if (c == '0' || c == '1') cells += c;
    EXPECT_EQ(cells.size(), 32u) << line;
    std::string keys;
    for (auto c = cells.rbegin(); c != cells.rend(); ++c) keys += std::string(1, *c) + " ";
    return keys;
  };
  const std::string keys = "Enter F3 Del Del Del Del Del \"lab1.k04\" Enter Down Down " +
                           typed(listing[3]) + "Enter " + typed(listing[4]) +
                           "Enter F9 Up Enter Del Del Del Del Del \"ivanov_lab1.k04\" Enter";
  WriteText(scratch.dir() / "keys.txt", keys);
  ASSERT_EQ(Shell("cd " + Quoted(lab1) + " && " + Binary() + " script --keys-file " +
                  Quoted(scratch.dir() / "keys.txt") + " >/dev/null")
                .exitCode,
            0);
  ASSERT_TRUE(fs::is_regular_file(lab1 / "ivanov_lab1.k04")) << keys;
  EXPECT_EQ(ReadText(lab1 / "lab1.k04"), ReadText(kLabs / "lab1" / "lab1.k04"))
      << "the start file stays as it was";

  const Outcome graded = Shell(Binary() + " check " + Quoted(lab1 / "ivanov_lab1.k04") +
                               " --expect-file " + Quoted(lab1 / "lab1.exp") + " --expect-file " +
                               Quoted(kTeacher / "lab1.exp") + " --format jsonl");
  EXPECT_EQ(graded.exitCode, 0) << graded.out;
  EXPECT_EQ(nlohmann::json::parse(graded.out).value("verdict", ""), "pass") << graded.out;
}

TEST(LabsCommand, RefusesAFolderThatIsAFileAndNeedsAFolder) {
  Scratch scratch("command-bad");
  const fs::path file = scratch.dir() / "taken";
  WriteText(file, "x");
  const Outcome o = Shell(Binary() + " labs " + Quoted(file) + " 2>&1");
  EXPECT_EQ(o.exitCode, 1) << o.out;
  EXPECT_NE(o.out.find("k1804 labs: " + file.string() + ": "), std::string::npos) << o.out;
  EXPECT_EQ(ReadText(file), "x");

  // A lab's folder taken by a file: that lab's files are not written, the rest are.
  const fs::path dir = scratch.dir() / "class";
  fs::create_directories(dir);
  WriteText(dir / "lab2", "in the way");
  const Outcome partly = Shell(Binary() + " labs " + Quoted(dir) + " 2>&1");
  EXPECT_EQ(partly.exitCode, 1) << partly.out;
  EXPECT_NE(partly.out.find(", 4 not written\n"), std::string::npos) << partly.out;
  EXPECT_TRUE(fs::is_regular_file(dir / "lab3" / "lab3.k04"));

  EXPECT_EQ(Shell(Binary() + " labs 2>/dev/null").exitCode, 2);
}

}  // namespace
}  // namespace k1804
