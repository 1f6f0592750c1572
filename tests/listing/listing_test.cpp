// Listings: MicroWord to text and back, and the dis/asm commands around them.
#include "listing/listing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "machine/k04_format.h"
#include "test_support.h"

namespace k1804 {
namespace {

// Assembles a listing that must be free of errors; returns the first word.
MicroWord AssembleOne(std::string_view line) {
  const AssembledListing result = AssembleListing(line);
  // gtest evaluates the streamed text only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(result.errors.empty()) << line << ": " << result.errors.front().message;
  // The count is the highest address plus one, so a line with a prefix other than 00: would fail
  // here.
  EXPECT_EQ(result.addressCount, 1) << line;
  return result.memory[0];
}

TEST(ListingNames, FollowTheHelpPages) {
  // The position in each table is the code held in the cells: CONT stands at 2, so CA cells 0010
  // mean CONT.
  const std::array<std::string_view, 16> jumps = {
      "CJ~Z",   "J",    "CONT", "JV",      "CJS~Z", "JS",    "RTN",    "JST",
      "LOOP~Z", "PUSH", "POP",  "LOOP~CY", "CJ Z",  "CJ F3", "CJ OVR", "CJ CY"};
  for (int ca = 0; ca < 16; ++ca) EXPECT_EQ(JumpCodeName(ca), jumps[ca]) << ca;
  const std::array<std::string_view, 8> pairs = {"A Q", "A B", "0 Q", "0 B",
                                                 "0 A", "D A", "D Q", "D 0"};
  for (int is = 0; is < 8; ++is) EXPECT_EQ(SourcePairName(is), pairs[is]) << is;
  EXPECT_EQ(FunctionName(0), "R+S+C0");
  EXPECT_EQ(FunctionName(7), "~R^S");
  EXPECT_EQ(DestinationName(2), "RB=F,Y=A");
  EXPECT_EQ(DestinationName(4), "RB=F/2,Q=Q/2");
  // One past the end of a table, or below its start, gives an empty name rather than a read
  // outside the table.
  EXPECT_TRUE(JumpCodeName(16).empty());
  EXPECT_TRUE(SourcePairName(8).empty());
  EXPECT_TRUE(FunctionName(-1).empty());
  EXPECT_TRUE(DestinationName(8).empty());
}

TEST(ListingFormat, LineShowsTheCellsInFoursAndEveryField) {
  // BR 3, CA 12 (CJ Z), M1 1, ID 4, M0 0, IS 5, C0 1, IF 2, A 9, B 10, D 15.
  const MicroWord word = WordFromBits("0011 1100 1100 0101 1010 1001 1010 1111");
  // M is not a run of neighbouring cells: cell 8 is its high bit and cell 12 its low one, so 1 and
  // 0 show as M=2. Names with a blank are quoted, and the padding after short values is part of
  // the expected text.
  EXPECT_EQ(FormatListingLine(7, word),
            "07: 0011 1100 1100 0101 1010 1001 1010 1111  IS=\"D A\" IF=R+~S+C0 C0=1 "
            "ID=RB=F/2,Q=Q/2 M=2 A=9  B=10 D=15 CA=\"CJ Z\"   BR=3");
}

TEST(ListingFormat, ListingHasTheCaptionAndOneLinePerAddress) {
  MemoryWords memory{};
  // CA lies in cells 4 to 7 with weights 8, 4, 2 and 1, so cell 6 alone gives 2. Address 0 stays
  // all zeros and shows code 0, CJ~Z.
  memory[1][6] = 1;  // CONT
  const std::string text = FormatListing(memory, 2);
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, ListingCaption());
  EXPECT_EQ(line.find("BR"), std::string("00: ").size());  // over the first group
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 4), "00: ");
  EXPECT_NE(line.find("CA=CJ~Z"), std::string::npos);
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 4), "01: ");
  EXPECT_NE(line.find("CA=CONT"), std::string::npos);
  // The caption and two lines are used up by now. getline reports no extra empty line after the
  // last newline, so that newline needs its own check below.
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_EQ(text.back(), '\n');
}

TEST(ListingFormat, OddCellsAreShownRawAndTheirFieldsMarked) {
  MicroWord word{};
  word[31] = 2;  // D: 0 0 0 2
  word[5] = -1;  // CA: 0 -1 0 0 gives 4 * -1 = 252 in 8 bits
  word[8] = 3;   // M1 = 3: M = 6
  const std::string line = FormatListingLine(0, word);
  EXPECT_NE(line.find("0[-1]00"), std::string::npos) << line;
  EXPECT_NE(line.find("000[2]"), std::string::npos) << line;
  // The mark goes by the cells, not by the sum: 2 would fit into D's range of 0 to 15, yet it
  // comes from a cell that is neither 0 nor 1.
  EXPECT_NE(line.find("D=!2"), std::string::npos) << line;
  EXPECT_NE(line.find("CA=!252"), std::string::npos) << line;
  EXPECT_NE(line.find("M=!6"), std::string::npos) << line;
  EXPECT_NE(line.find("B=0 "), std::string::npos) << line;  // untouched fields as usual
}

TEST(ListingRoundTrip, EveryValueOfEveryField) {
  struct Case {
    std::string_view name;
    int maximum;
  };
  for (const Case c :
       {Case{"IS", 7}, Case{"IF", 7}, Case{"C0", 1}, Case{"ID", 7}, Case{"M", 3}, Case{"A", 15},
        Case{"B", 15}, Case{"D", 15}, Case{"CA", 15}, Case{"BR", 15}}) {
    for (int v = 0; v <= c.maximum; ++v) {
      // The value is written as a number first, which gives a word that does not depend on names.
      // The full line and then the single field must both lead back to that word.
      const MicroWord byNumber = AssembleOne(std::string(c.name) + "=" + std::to_string(v));
      const std::string line = FormatListingLine(0, byNumber);
      EXPECT_EQ(AssembleOne(line), byNumber) << line;
      // The name the line shows for the field reads back as the same value.
      const size_t at = line.find(" " + std::string(c.name) + "=", 40);
      ASSERT_NE(at, std::string::npos) << line;
      std::string field = line.substr(at + 1);
      // Index size + 1 is the first character of the value, just after '='. For IS="D A" the quote
      // is at 3, the search from 4 finds the closing one at 7, and 8 characters are kept. An
      // unquoted value ends at the next blank, or at the end of the line for the last field, where
      // find gives npos.
      if (field[c.name.size() + 1] == '"')
        field = field.substr(0, field.find('"', c.name.size() + 2) + 1);
      else
        field = field.substr(0, field.find(' '));
      // The field can stand alone because the ones left out default to 0, as they did in the word
      // made by number.
      EXPECT_EQ(AssembleOne(field), byNumber) << field;
    }
  }
}

TEST(ListingRoundTrip, RandomProgramsComeBackUnchanged) {
  // A fixed seed gives the same programs on every run, so a failing trial can be repeated.
  std::mt19937 random(1804);
  for (int trial = 0; trial < 200; ++trial) {
    MemoryWords memory{};
    // Gives 1 to kAddresses words, so the full memory is covered too. Cells are kept to 0 and 1
    // below because the assembler refuses others.
    const int count = 1 + static_cast<int>(random() % kAddresses);
    for (int a = 0; a < count; ++a)
      for (int8_t& cell : memory[a]) cell = static_cast<int8_t>(random() & 1);
    const std::string text = FormatListing(memory, count);
    const AssembledListing back = AssembleListing(text);
    ASSERT_TRUE(back.errors.empty()) << back.errors.front().message;
    EXPECT_EQ(back.addressCount, count);
    // The whole memory can be compared, not just the first count words: the rest is zero on both
    // sides.
    EXPECT_EQ(back.memory, memory);
    EXPECT_EQ(FormatListing(back.memory, back.addressCount), text);
  }
}

TEST(ListingAssemble, FieldsByNameInAnyOrderWithDefaults) {
  // Read in cells this is BR 5, CA 12, M1 0, ID 3, M0 0, IS 1, C0 1, IF 0, A 1, B 2, D 0. The
  // lines below reach it with any letter case, with blanks around '=' or inside values, with
  // binary numbers, and with raw cells, whose extra fields must agree with them. In ID=RB=F the
  // second '=' belongs to the value, and the CA=J inside a comment would otherwise be a second CA.
  const MicroWord expected = WordFromBits("0101 1100 0011 0001 1000 0001 0010 0000");
  for (std::string_view line : {
           "IS=\"A B\" C0=1 ID=RB=F A=1 B=2 CA=\"CJ Z\" BR=5",
           "BR=5 CA=\"CJ Z\" B=2 A=1 ID=RB=F C0=1 IS=\"A B\" IF=R+S+C0 M=0 D=0",
           "  is=ab  ca=cjz br=5 a=1 b=2 id=rb=f c0=1  ",
           "IS = \"A B\"  C0 = 1  ID = RB=F  A = 1  B = 2  CA = 12  BR = 0b0101",
           "IS=1 IF=0 C0=1 ID=3 A=0b0001 B=2 CA=12 BR=5 ; a comment: CA=J",
           "IS=\" 1\" C0=1 ID=3 A=1 B=2 CA=\"1 2\" BR=\"5 \"",
           "IS=\"A B\" C0=1 ID=\"RB = F\" A=1 B=2 CA=\"CJ Z\" BR=5 # another comment",
           "00: IS=\"A B\" C0=1 ID=RB=F A=1 B=2 CA=\"CJ Z\" BR=5",
           "0101 1100 0011 0001 1000 0001 0010 0000",
           "01011100001100011000000100100000 CA=\"CJ Z\" B=2",
           "IS=\"A B\" C0=1 ID=RB=F A=1 B=2 CA=\"CJ Z\" BR=5\r",
       }) {
    EXPECT_EQ(AssembleOne(line), expected) << line;
  }
}

TEST(ListingAssemble, SpellingsOfTheHelpPages) {
  struct Case {
    std::string_view line;
    FieldLayout field;
    int value;
  };
  // The carry may be typed with the letter O, V stands for | and XOR for ^. ~(R^S) is accepted as
  // code 7 because inverting the result of an exclusive or equals inverting one operand, which is
  // how the table spells it: ~R^S.
  for (const Case& c : {
           Case{"IF=\"R + S + CO\"", FieldIF, 0},
           Case{"IF=\"~R + S + CO\"", FieldIF, 1},
           Case{"IF=\"R +~S + CO\"", FieldIF, 2},
           Case{"IF=\"R V S\"", FieldIF, 3},
           Case{"IF=R&S", FieldIF, 4},
           Case{"IF=\"~R & S\"", FieldIF, 5},
           Case{"IF=\"R XOR S\"", FieldIF, 6},
           Case{"IF=\"~R XOR S\"", FieldIF, 7},
           Case{"IF=~(R^S)", FieldIF, 7},
           Case{"CA=loop~cy", FieldCA, 11},
           Case{"CA=\"CJ  OVR\"", FieldCA, 14},
           Case{"IS=\"d 0\"", FieldIS, 7},
           Case{"ID=\"RB=2F, Q=2Q\"", FieldID, 6},
       }) {
    EXPECT_EQ(DecodeField(AssembleOne(c.line), c.field), c.value) << c.line;
  }
}

TEST(ListingAssemble, ShiftLinkageSetsCellsEightAndTwelve) {
  struct Case {
    std::string_view line;
    int m1, m0;
  };
  for (const Case& c : {Case{"M=0", 0, 0}, Case{"M=1", 0, 1}, Case{"M=2", 1, 0}, Case{"M=3", 1, 1},
                        Case{"M1=1", 1, 0}, Case{"M0=1", 0, 1}, Case{"M1=1 M0=1", 1, 1}}) {
    const MicroWord word = AssembleOne(c.line);
    EXPECT_EQ(word[8], c.m1) << c.line;
    EXPECT_EQ(word[12], c.m0) << c.line;
    // The sum over the other cells shows that setting M does not spill into ID, which lies between
    // its two cells, or into anything else.
    int others = 0;
    for (int cell = 0; cell < kCellsPerWord; ++cell)
      if (cell != 8 && cell != 12) others += word[cell];
    EXPECT_EQ(others, 0) << c.line;
  }
  EXPECT_EQ(AssembleOne("C0=1")[16], 1);
  // 5 is 101 in binary, the high bit first, in cells 9 to 11.
  const MicroWord id5 = AssembleOne("ID=5");
  EXPECT_EQ((std::array<int, 3>{id5[9], id5[10], id5[11]}), (std::array<int, 3>{1, 0, 1}));
}

TEST(ListingAssemble, AddressesFromPrefixesOrInTurn) {
  // A line without a prefix takes the address after the previous one: CONT goes to 0, J to 3, RTN
  // to 4. A prefix may also go back, as 01: does after 10, and a prefix with no fields is a word
  // of zeros.
  const AssembledListing result = AssembleListing(
      "; a comment line, then an empty one\n"
      "\n"
      "CA=CONT\n"
      "03: CA=J BR=7\n"
      "CA=RTN        ; address 4\n"
      "  10 : D=9\n"
      "01:\n");
  ASSERT_TRUE(result.errors.empty()) << result.errors.front().message;
  // The highest address is 10, so the count is 11, although only five addresses are given and the
  // last line is for address 1.
  EXPECT_EQ(result.addressCount, 11);
  EXPECT_EQ(DecodeField(result.memory[0], FieldCA), 2);
  EXPECT_EQ(DecodeField(result.memory[3], FieldBR), 7);
  EXPECT_EQ(DecodeField(result.memory[4], FieldCA), 6);
  EXPECT_EQ(DecodeField(result.memory[10], FieldD), 9);
  // Address 1 was given empty and the others were skipped; both read as zeros.
  for (int a : {1, 2, 5, 9}) EXPECT_EQ(result.memory[a], MicroWord{}) << a;
}

TEST(ListingAssemble, ByteOrderMarkOfAnEditorIsSkipped) {
  // The mark is kept in a literal of its own because a hex escape takes in every hex digit that
  // follows: joined to the next literal, \xBF would swallow the C and A of CA.
  const AssembledListing result = AssembleListing(
      "\xEF\xBB\xBF"
      "CA=CONT ; комментарий\nCA=JMP\n");
  // The second line is faulty on purpose. Its number shows that neither the mark nor the Cyrillic
  // comment disturbs the line count, and the one error shows that the first line was accepted.
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].line, 2);
  EXPECT_EQ(DecodeField(result.memory[0], FieldCA), 2);
}

TEST(ListingAssemble, NothingButCommentsGivesNoAddress) {
  // The caption reads back as a comment, which is what lets the output of FormatListing be
  // assembled as it stands.
  const AssembledListing result = AssembleListing(ListingCaption() + "\n  # nothing\n\n");
  EXPECT_TRUE(result.errors.empty());
  EXPECT_EQ(result.addressCount, 0);
}

TEST(ListingAssemble, ErrorsNameLineColumnAndCause) {
  struct Case {
    std::string_view text;
    int line, column;
    std::string_view message;
  };
  // Columns count from 1. A bad value is reported where the value starts, an unknown, repeated or
  // overlapping field where its name starts. In the first case the prefix and its blank fill
  // columns 1 to 4, IS="D 0" fills 5 to 12, CA= starts at 14, and so JMP is at 17.
  const Case cases[] = {
      {"CA=CONT\nCA=CONT\n03: IS=\"D 0\" CA=JMP", 3, 17,
       "unknown jump code 'JMP'; CA takes CJ~Z J CONT JV CJS~Z JS RTN JST LOOP~Z PUSH POP LOOP~CY "
       "\"CJ Z\" \"CJ F3\" \"CJ OVR\" \"CJ CY\" or 0 to 15"},
      {"IS=XY", 1, 4,
       "unknown source pair 'XY'; IS takes \"A Q\" \"A B\" \"0 Q\" \"0 B\" \"0 A\" \"D A\" \"D Q\" \"D 0\" or 0 to 7"},
      {"IF=R*S", 1, 4,
       "unknown ALU function 'R*S'; IF takes R+S+C0 ~R+S+C0 R+~S+C0 R|S R&S ~R&S R^S ~R^S or 0 to 7"},
      {"ID=FOO", 1, 4,
       "unknown destination 'FOO'; ID takes Q=F NOP RB=F,Y=A RB=F RB=F/2,Q=Q/2 RB=F/2 RB=2F,Q=2Q RB=2F "
       "or 0 to 7"},
      {"  XX=1", 1, 3, "unknown field 'XX'; the fields are IS IF C0 ID M A B D CA BR M1 M0"},
      {"BR=16", 1, 4, "value 16 is out of range for BR (0 to 15)"},
      {"M=4", 1, 3, "value 4 is out of range for M (0 to 3)"},
      {"C0=2", 1, 4, "value 2 is out of range for C0 (0 to 1)"},
      {"D=x5", 1, 3, "D takes a number from 0 to 15, not 'x5'"},
      {"CA=J CA=CONT", 1, 6, "field CA given twice"},
      {"M=1 M0=1", 1, 5, "field M0 overlaps M given before"},
      {"CA=", 1, 4, "missing value of CA"},
      {"IS=\"A B", 1, 4, "'\"' without its closing '\"'"},
      {"CA=\"J\"x", 1, 7, "expected a blank after the closing '\"'"},
      {"CA CONT", 1, 4, "expected '=' after 'CA'"},
      {"CA=J @", 1, 6, "unexpected '@'"},
      {"0000 0010", 1, 1, "expected 32 cells, found 8"},
      {"0000 0010 0001 0111 1000 0001 0000 01x1", 1, 38, "unexpected 'x' among the cells"},
      {"0000 0010 0001 0111 1000 0001 0000 010[2]", 1, 39,
       "a cell holding 2 cannot be assembled: only cells of 0 and 1 can"},
      {"0000 0010 0001 0111 1000 0001 0000 010[x]", 1, 39, "'[x]' is not a cell value"},
      {"0000 0010 0001 0111 1000 0001 0000 0101 CA=JS", 1, 44,
       "CA=JS does not match the cells, which hold CONT (2)"},
      {"0000 0010 0001 0111 1000 0001 0000 0101 D=4", 1, 43,
       "D=4 does not match the cells, which hold 5"},
      {"D=!6", 1, 3,
       "D is made of cells other than 0 and 1 ('!6'): only cells of 0 and 1 can be assembled"},
      {"16: CA=J", 1, 1, "address 16 is out of range (0 to 15)"},
      {"05: CA=J\nCA=CONT\n  05: CA=RTN", 3, 3, "address 5 is already given on line 1"},
      {"15: CA=J\n   CA=CONT", 2, 4,
       "more than 16 microinstructions: this one would be at address 16"},
      // Numbers too large for any field are shown as typed.
      {"BR=99999999999", 1, 4, "value 99999999999 is out of range for BR (0 to 15)"},
      {"99999999999: CA=J", 1, 1, "address 99999999999 is out of range (0 to 15)"},
      {"0000 0010 0001 0111 1000 0001 0000 010[-99999999999]", 1, 39,
       "a cell holding -99999999999 cannot be assembled: only cells of 0 and 1 can"},
  };
  for (const Case& c : cases) {
    const AssembledListing result = AssembleListing(c.text);
    // Each text must give one error and no follow-up ones; the stop also protects the index 0
    // below.
    ASSERT_EQ(result.errors.size(), 1u) << c.text;
    EXPECT_EQ(result.errors[0].line, c.line) << c.text;
    EXPECT_EQ(result.errors[0].column, c.column) << c.text;
    EXPECT_EQ(result.errors[0].message, c.message) << c.text;
  }
}

TEST(ListingAssemble, EveryFaultyLineIsReportedInOrder) {
  const AssembledListing result = AssembleListing("CA=JMP\nCA=CONT\nBR=99\nXX=1 CA=POP\n");
  ASSERT_EQ(result.errors.size(), 3u);
  EXPECT_EQ(result.errors[0].line, 1);
  EXPECT_EQ(result.errors[1].line, 3);
  EXPECT_EQ(result.errors[2].line, 4);
  // A faulty line still takes its address, so the next one is not shifted.
  const AssembledListing shifted = AssembleListing("CA=JMP\nCA=CONT\n");
  EXPECT_EQ(DecodeField(shifted.memory[1], FieldCA), 2);
}

TEST(ListingAssemble, MicroinstructionsPastTheLastAddressAreToldOnceWithTheirNumber) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "CA=CONT\n";
  text += "CA CONT\n";  // a line that cannot be read is still told on its own
  const AssembledListing result = AssembleListing(text);
  ASSERT_EQ(result.errors.size(), 2u);
  EXPECT_EQ(result.errors[0].line, 17);
  EXPECT_EQ(result.errors[0].message,
            "more than 16 microinstructions: this one would be at address 16, and 99983 more "
            "follow it");
  // The unreadable line is not part of the 99983, and it is reported although the memory was full
  // long before.
  EXPECT_EQ(result.errors[1].line, 100001);
  EXPECT_EQ(result.addressCount, 16);
}

TEST(ListingAssemble, ListingOfOddCellsIsRefused) {
  MicroWord word{};
  word[3] = 5;
  const AssembledListing result = AssembleListing(FormatListingLine(0, word));
  ASSERT_EQ(result.errors.size(), 1u);
  // "00: " takes columns 1 to 4 and the three zero cells 5 to 7, so the bracket of [5] opens at 8.
  // The BR field made of the same cell adds no second error.
  EXPECT_EQ(result.errors[0].column, 8);
  EXPECT_EQ(result.errors[0].message,
            "a cell holding 5 cannot be assembled: only cells of 0 and 1 can");
}

TEST(ListingError, FormattedLikeACompiler) {
  // The braces fill line, column and message in that order.
  EXPECT_EQ(FormatListingError("prog.txt", {3, 12, "unknown jump code 'JMP'"}),
            "prog.txt:3:12: unknown jump code 'JMP'");
}

// ---- the commands, through the program ----

class ListingCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's own name give each test its own folder, so tests running side
    // by side do not share prog.txt, out or err.
    dir_ = std::filesystem::temp_directory_path() /
           ("k1804_listing_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before Run starts the program. Binary mode keeps "\r\n" as written.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs k1804 with arguments; stdout and stderr land in files out and err.
  int Run(const std::string& arguments) const {
    // Changing into the scratch folder lets tests use bare file names, which then appear unchanged
    // in the messages. The arguments pass through a shell, so they may hold quotes and
    // redirections. Each run replaces out and err, so read them before the next one.
    const std::string command = std::string("cd '") + dir_.string() + "' && '" K1804_BINARY "' " +
                                arguments + " >out 2>err";
    const int status = std::system(command.c_str());
    // The exit status has a meaning only after a normal exit; -1 matches no code that the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(ListingCommand, DisThenAsmGivesTheSameFile) {
  MemoryWords memory{};
  std::mt19937 random(42);
  for (int a = 0; a < 6; ++a)
    for (int8_t& cell : memory[a]) cell = static_cast<int8_t>(random() & 1);
  // FormatK04 takes the last address, 5, where FormatListing takes the number of addresses, 6.
  // Both cover words 0 to 5.
  const std::string k04 = FormatK04(memory, 5);
  Write("prog.k04", k04);
  ASSERT_EQ(Run("dis prog.k04"), 0) << Read("err");
  const std::string listing = Read("out");
  EXPECT_EQ(listing, FormatListing(memory, 6));
  Write("prog.txt", listing);
  ASSERT_EQ(Run("asm prog.txt -o again.k04"), 0) << Read("err");
  EXPECT_EQ(Read("again.k04"), k04);
  ASSERT_EQ(Run("asm prog.txt"), 0) << Read("err");  // the default name
  EXPECT_EQ(Read("prog.k04"), k04);
  ASSERT_EQ(Run("dis again.k04 -o again.txt"), 0) << Read("err");
  EXPECT_EQ(Read("again.txt"), listing);
}

TEST_F(ListingCommand, AsmErrorsGoToStderrAndNoFileIsWritten) {
  Write("bad.txt", "CA=CONT\nIS=\"D 0\" CA=JMP\nBR=20\n");
  // Code 1 means the listing itself was refused; files that cannot be read or written give 2.
  EXPECT_EQ(Run("asm bad.txt -o bad.k04"), 1);
  EXPECT_EQ(
      Read("err"),
      "bad.txt:2:13: unknown jump code 'JMP'; CA takes CJ~Z J CONT JV CJS~Z JS RTN JST LOOP~Z "
      "PUSH POP LOOP~CY \"CJ Z\" \"CJ F3\" \"CJ OVR\" \"CJ CY\" or 0 to 15\n"
      "bad.txt:3:4: value 20 is out of range for BR (0 to 15)\n");
  EXPECT_FALSE(std::filesystem::exists(Path("bad.k04")));
}

TEST_F(ListingCommand, DisShowsOddCellsAndAsmRefusesThem) {
  std::string k04;
  // The file holds one number per line, 32 for a single word. Only the last cell is odd, which is
  // the lowest bit of D.
  for (int cell = 0; cell < 32; ++cell) k04 += cell == 31 ? "2\r\n" : "0\r\n";
  Write("odd.k04", k04);
  ASSERT_EQ(Run("dis odd.k04 -o odd.txt"), 0) << Read("err");
  EXPECT_NE(Read("odd.txt").find("000[2]  "), std::string::npos) << Read("odd.txt");
  EXPECT_NE(Read("odd.txt").find("D=!2 "), std::string::npos) << Read("odd.txt");
  EXPECT_EQ(Run("asm odd.txt -o again.k04"), 1);
  EXPECT_NE(Read("err").find("odd.txt:2:"), std::string::npos) << Read("err");
  EXPECT_NE(Read("err").find("only cells of 0 and 1"), std::string::npos) << Read("err");
}

TEST_F(ListingCommand, DisRefusesFilesItCannotRead) {
  EXPECT_EQ(Run("dis missing.k04"), 2);
  EXPECT_NE(Read("err").find("missing.k04"), std::string::npos);
  Write("text.k04", "0\r\n1\r\nzero\r\n");
  EXPECT_EQ(Run("dis text.k04"), 2);
  EXPECT_NE(Read("err").find("invalid number"), std::string::npos) << Read("err");
  // The bad number comes third, after two good ones, and still nothing may reach standard output.
  EXPECT_TRUE(Read("out").empty());
}

TEST_F(ListingCommand, AsmWillNotOverwriteItsOwnListing) {
  // The listing already bears the ending of the default output name, so asm without -o would write
  // onto its own input.
  Write("prog.k04", "CA=CONT\n");
  EXPECT_EQ(Run("asm prog.k04"), 1);
  EXPECT_EQ(Read("prog.k04"), "CA=CONT\n");
}

TEST_F(ListingCommand, AsmKnowsItsOwnListingHoweverItIsNamed) {
  Write("prog.txt", "CA=CONT\n");
  // A relative link target is resolved from the folder of the link, not from that of the test, so
  // the bare name is right here while the link itself needs its full path.
  std::filesystem::create_symlink("prog.txt", Path("link.txt"));  // each names the listing
  std::filesystem::create_hard_link(Path("prog.txt"), Path("hard.txt"));
  // The last name leaves the scratch folder and comes back: Path("") ends in a slash, parent_path
  // drops it, and filename then gives the folder's own name. Comparing names as text would miss
  // most of these.
  for (const std::string& output :
       {std::string("./prog.txt"), Path("prog.txt"), std::string("link.txt"),
        std::string("hard.txt"),
        "../" + std::filesystem::path(Path("")).parent_path().filename().string() + "/prog.txt"}) {
    SCOPED_TRACE(output);
    EXPECT_EQ(Run("asm prog.txt -o '" + output + "'"), 1);
    EXPECT_NE(Read("err").find("would replace the listing"), std::string::npos) << Read("err");
    EXPECT_EQ(Read("prog.txt"), "CA=CONT\n");
  }
}

TEST_F(ListingCommand, FailuresGiveTheirReasons) {
  Write("prog.txt", "CA=CONT\n");
  std::filesystem::create_directory(Path("dir"));
  struct Case {
    std::string arguments, message;
  };
  // The words after the last colon are the system's own error texts, so each case also pins which
  // error is reported, not just that one occurred.
  const Case cases[] = {
      {"dis dir", "k1804 dis: cannot read dir: Is a directory\n"},
      {"asm dir", "k1804 asm: cannot read dir: Is a directory\n"},
      {"asm prog.txt -o dir", "k1804 asm: cannot write dir: Is a directory\n"},
      {"asm prog.txt -o dir/", "k1804 asm: cannot write dir/: Is a directory\n"},
      // A name ending in "/" that is no directory is not called one.
      {"asm prog.txt -o nodir/", "k1804 asm: cannot write nodir/: No such file or directory\n"},
      {"asm prog.txt -o prog.txt/", "k1804 asm: cannot write prog.txt/: Not a directory\n"},
      {"asm prog.txt -o nodir/x.k04",
       "k1804 asm: cannot write nodir/x.k04: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), 2);
    EXPECT_EQ(Read("err"), c.message);
  }
  // The listing was itself named as output above, with a slash added, and must have kept its
  // content.
  EXPECT_EQ(Read("prog.txt"), "CA=CONT\n");
  // A device is written straight into.
  EXPECT_EQ(Run("asm prog.txt -o /dev/null"), 0) << Read("err");
}

TEST_F(ListingCommand, StandardInputAndOutput) {
  Write("prog.txt", "CA=CONT D=5\n");
  // "-" stands for standard input as the listing and for standard output after -o; the shell
  // started by Run does the redirecting.
  ASSERT_EQ(Run("asm - -o - < prog.txt"), 0) << Read("err");
  MemoryWords memory{};
  memory[0] = AssembleOne("CA=CONT D=5");
  // The output must be exactly the file for address 0 alone; any message mixed into it would break
  // the match.
  EXPECT_EQ(Read("out"), FormatK04(memory, 0));
}

}  // namespace
}  // namespace k1804
