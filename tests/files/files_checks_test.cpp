// The file error messages, the mapping of result codes, CheckFileSpec and
// TryCreateFile.
#include "files/file_checks.h"

#include <gtest/gtest.h>

#include <optional>

#include "files_test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;
using K = FileErrorKind;

// ---- ReportIoError ----

struct MessageCase {
  K kind;
  // An exact count: true expects one bell during the whole run, false expects none.
  bool bell;
  const char* first;
  const char* second;  // nullptr: one piece
  // Counted from 1, so 10 means screen column 30, because the inside starts at column 21.
  int secondColumn;    // of the window's inside
};

// Leading blanks belong to the expected text, since the comparison starts at a fixed screen
// column. DriveNotReady, WriteFault and ReadFault carry a Latin p in their device word,
// HardwareFailure a Cyrillic one. Retyping either letter breaks the comparison although the text
// looks the same.
const MessageCase kMessages[] = {
    {K::FileNotFound, true, "  Указанного файла нет.   ", nullptr, 0},
    {K::PathNotFound, true, "  Маршрут не найден !!!  ", nullptr, 0},
    {K::TooManyOpenFiles, true, " Слишком много открытых", "файлов !", 10},
    {K::AccessDenied, false, "Запрет доступа к файлу !!!", nullptr, 0},
    {K::UnknownError, true, " Неопознанная ошибка !!!", nullptr, 0},
    {K::InvalidNumber, true, "Неверный числовой формат.", nullptr, 0},
    {K::CriticalError, true, "   Критическая ошибка   ", nullptr, 0},
    {K::InvalidAccessCode, false, " Некорректный код доступа", "к файлам.", 10},
    {K::WriteProtected, false, " Диск доступен только для", " чтения.", 10},
    {K::DriveNotReady, false, "   Ошибка устpойства !", nullptr, 0},
    {K::WriteFault, false, "  Ошибка при записи на ", "устpойство !!!", 8},
    {K::ReadFault, false, "  Ошибка при чтении с  ", "устpойства !!!", 8},
    {K::HardwareFailure, false, "  Ошибка устройства или ", " диска !!!", 9},
};

TEST(ReportIoError, EveryKindShowsItsMessageInTheErrorWindow) {
  // A new session for each kind keeps the bells and recorded screens of one message out of the
  // next.
  for (const MessageCase& c : kMessages) {
    FilesSession s;
    const TextScreen before = s.screen();
    // F1 is an extended key, so the window must close on more than plain characters. The queue
    // check further down would find any part of the key left unread.
    ASSERT_TRUE(s.Run("F1", [&](Program& p) { ReportIoError(p, c.kind); }));
    const TextScreen& shown = ScreenBeforeKey(s.host, 0);
    const std::string first = c.first;
    SCOPED_TRACE(first);
    // frame at columns 20 to 48, rows 13 to 17; the inside starts at column 21, row 14
    EXPECT_EQ(TextAt(shown, 20, 13, 29), "┌───────── ОШИБКА ──────────┐");
    EXPECT_EQ(AttrAt(shown, 20, 13), 0x0F);
    // Column 30 is the blank in front of the title word, so the title's colour has to cover its
    // padding too.
    EXPECT_EQ(AttrAt(shown, 30, 13), 0x0E);
    EXPECT_EQ(TextAt(shown, 20, 17, 1), "└");
    // The width comes from the code page 866 form, where each character is one byte. In UTF-8 a
    // Cyrillic letter takes two bytes, so "файлов !" would count as 14 columns instead of 8.
    EXPECT_EQ(TextAt(shown, 22, 15, static_cast<int>(Cp866(first).size())), first);
    EXPECT_EQ(AttrAt(shown, 22, 15), 0x5E);
    if (c.second) {
      const std::string second = c.second;
      EXPECT_EQ(TextAt(shown, 20 + c.secondColumn, 16, static_cast<int>(Cp866(second).size())),
                second);
      // The row must be blank up to the second piece: for secondColumn 10 that is nine blanks,
      // columns 21 to 29.
      EXPECT_EQ(TextAt(shown, 21, 16, c.secondColumn - 1), std::string(c.secondColumn - 1, ' '));
    }
    EXPECT_FALSE(shown.cursorVisible);
    EXPECT_EQ(s.host.bells, c.bell ? 1 : 0);
    // afterwards: the screen as before, the closing key gone, the cursor back
    EXPECT_EQ(s.screen().cells, before.cells);
    EXPECT_TRUE(s.p.console.keys().Empty());
    EXPECT_TRUE(s.screen().cursorVisible);
    // The current attribute afterwards equals that of the message text, so a caller that needs
    // another colour has to set it again.
    EXPECT_EQ(s.p.console.TextAttribute(), 0x5E);
  }
}

TEST(ReportIoError, DeviceMessagesSpellTheirPWithTheLatinLetter) {
  // The index counts code page bytes, one per character: three blanks, six letters, a blank and
  // "уст" fill 0 to 12, which puts the p at 13.
  EXPECT_EQ(static_cast<uint8_t>(MessageOf(K::DriveNotReady).first[13]), 'p');
  EXPECT_EQ(static_cast<uint8_t>(MessageOf(K::WriteFault).second[3]), 'p');
  EXPECT_EQ(static_cast<uint8_t>(MessageOf(K::ReadFault).second[3]), 'p');
  EXPECT_EQ(MessageOf(K::HardwareFailure).first.substr(9, 4), Cp866("устр"));
  // The length includes the padding blanks. The screen test above compares only as many columns as
  // its table text has, so it would miss a change in the trailing ones.
  EXPECT_EQ(MessageOf(K::FileNotFound).first.size(), 27u);
}

// ---- result codes ----

TEST(FileErrorCodes, EachColumnOfTheMappingTable) {
  using Kind = std::optional<K>;
  // No kind means that the code is not reported as an error by that mapping.
  const Kind none = std::nullopt;
  struct Case {
    int code;
    Kind search, probe, create;
  };
  // The same code can be an error for one step and not for another. Code 3 is reported by the
  // search alone of these three, and code 151 is critical for the search but merely unknown for
  // the probe and the creation.
  std::vector<Case> cases = {
      {0, none, none, none},
      {1, K::UnknownError, K::UnknownError, none},
      {2, K::FileNotFound, K::FileNotFound, none},
      {3, K::PathNotFound, none, none},
      {4, K::TooManyOpenFiles, K::TooManyOpenFiles, K::TooManyOpenFiles},
      {5, K::AccessDenied, K::AccessDenied, K::AccessDenied},
      {12, K::InvalidAccessCode, K::InvalidAccessCode, K::InvalidAccessCode},
      {18, none, K::UnknownError, none},
      {19, none, K::UnknownError, none},
      {106, none, K::UnknownError, none},
      {150, K::WriteProtected, K::WriteProtected, K::WriteProtected},
      {151, K::CriticalError, K::UnknownError, K::UnknownError},
      {152, K::DriveNotReady, K::DriveNotReady, K::DriveNotReady},
      {160, K::WriteFault, K::WriteFault, K::WriteFault},
      {161, K::ReadFault, K::ReadFault, K::ReadFault},
      {162, K::HardwareFailure, K::HardwareFailure, K::HardwareFailure},
      {163, none, K::UnknownError, none},
      {200, none, K::UnknownError, none},
  };
  // These codes behave like code 1. Together with the rows above they cover 0 to 18 without a gap.
  for (int code : {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17})
    cases.push_back({code, K::UnknownError, K::UnknownError, none});
  // These behave like code 151, so with the single rows 150 to 163 is covered without a gap.
  for (int code = 153; code <= 159; ++code)
    cases.push_back({code, K::CriticalError, K::UnknownError, K::UnknownError});
  for (const Case& c : cases) {
    EXPECT_EQ(SearchCodeKind(c.code), c.search) << "search " << c.code;
    EXPECT_EQ(ProbeCodeKind(c.code), c.probe) << "probe " << c.code;
    EXPECT_EQ(CreateCodeKind(c.code), c.create) << "create " << c.code;
  }
  // Opening reports a missing path, although the probe and the creation let code 3 pass.
  EXPECT_EQ(OpenCodeKind(3), K::PathNotFound);
  EXPECT_EQ(OpenCodeKind(5), K::AccessDenied);
  EXPECT_EQ(OpenCodeKind(2), K::FileNotFound);
}

// ---- CheckFileSpec ----

// The first piece of the message shown while waiting for the first key, or "".
std::string MessageShown(const FilesSession& s) {
  // With no wait for a key there is no recorded screen, and front() on an empty vector is
  // undefined.
  if (s.host.shown.empty()) return "";
  const TextScreen& shown = s.host.shown.front();
  // The title tells the error window from any other screen that waited for a key.
  if (TextAt(shown, 30, 13, 8) != " ОШИБКА ") return "";
  // Columns 22 to 47 reach up to the right frame at 48. Trailing blanks are trimmed but leading
  // ones stay, so the expected texts below start with blanks and end without them.
  std::string text = TextAt(shown, 22, 15, 26);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(CheckFileSpec, Cases) {
  struct Case {
    const char* what;
    // The path goes to CheckFileSpec together with its already separated name and extension, so
    // the three must agree in each row.
    const char* path;
    const char* name;
    const char* ext;
    bool forSave;
    bool passes;
    const char* message;  // trimmed first piece, "" for none
    int fileExists;       // -1: not changed
    bool bell;
  };
  // Patterns pass on opening even when nothing matches. On saving, a directory of that name counts
  // as existing, and OLD.K04 finds old.k04 because case is ignored.
  const Case cases[] = {
      {"open, plain name missing", "nofile.k04", "nofile", ".k04", false, false,
       "  Указанного файла нет.", -1, true},
      {"save, new plain name", "new.k04", "new", ".k04", true, true, "", 0, false},
      {"open, directory missing", "nodir/x.k04", "x", ".k04", false, false,
       "  Маршрут не найден !!!", -1, true},
      {"save, directory missing", "nodir\\x.k04", "x", ".k04", true, false,
       "  Маршрут не найден !!!", -1, true},
      {"open, pattern without matches", "sub/*.k04", "*", ".k04", false, true, "", -1, false},
      {"open, extension pattern", "nofile.*", "nofile", ".*", false, true, "", -1, false},
      {"save, existing file", "OLD.K04", "OLD", ".K04", true, true, "", 1, false},
      {"save, name of a directory", "d.k04", "d", ".k04", true, true, "", 1, false},
      {"open, existing file", "old.k04", "old", ".k04", false, true, "", -1, false},
  };
  for (const Case& c : cases) {
    FilesSession s;
    WriteBytes(s.dir / "old.k04", "1");
    std::filesystem::create_directory(s.dir / "d.k04");
    std::filesystem::create_directory(s.dir / "sub");
    s.p.files.FileExists = true;
    // The flag starts as the opposite of the expected value, so a check that forgets to set it
    // fails: true where 0 is expected, false where 1 is.
    if (c.fileExists == 1) s.p.files.FileExists = false;
    // Starting from the wrong answer proves that the result came from the call.
    bool result = !c.passes;
    s.Run("Space",
          [&](Program& p) { result = CheckFileSpec(p, c.path, c.name, c.ext, c.forSave); });
    EXPECT_EQ(result, c.passes) << c.what;
    EXPECT_EQ(MessageShown(s), c.message) << c.what;
    EXPECT_EQ(s.host.bells, c.bell ? 1 : 0) << c.what;
    if (c.fileExists >= 0) {
      EXPECT_EQ(s.p.files.FileExists, c.fileExists == 1) << c.what;
    }
  }
}

TEST(CheckFileSpec, FailuresOfTheSearchAndOfTheProbe) {
  struct Case {
    const char* what;
    // Both fields are errno values, with 0 for no fault. Each row sets one of them, so the failing
    // step is known.
    int listError;
    int openError;
    bool forSave;
    const char* message;
  };
  // MessageShown reads a single row, so two-piece messages appear here with their first piece
  // only: EIO in the search gives the first half of the ReadFault text.
  const Case cases[] = {
      {"search: read fault", EIO, 0, false, "  Ошибка при чтении с"},
      {"search: drive not ready", ENOMEDIUM, 0, true, "   Ошибка устpойства !"},
      {"search: unknown media", EMEDIUMTYPE, 0, false, "   Критическая ошибка"},
      {"probe: too many open files", 0, EMFILE, false, " Слишком много открытых"},
      {"probe: access denied", 0, EACCES, true, "Запрет доступа к файлу !!!"},
      {"probe: unknown error", 0, ENOEXEC, false, " Неопознанная ошибка !!!"},
  };
  for (const Case& c : cases) {
    FilesSession s;
    auto faults = s.InstallFaults();
    faults->listError = c.listError;
    faults->openError = c.openError;
    faults->openFailText = "x.k04";
    bool result = true;
    s.Run("Space", [&](Program& p) { result = CheckFileSpec(p, "x.k04", "x", ".k04", c.forSave); });
    EXPECT_FALSE(result) << c.what;
    EXPECT_EQ(MessageShown(s), c.message) << c.what;
  }
}

// ---- TryCreateFile ----

TEST(TryCreateFile, CreatesOrReports) {
  FilesSession s;
  std::filesystem::create_directory(s.dir / "d.k04");
  bool result = false;
  // The empty key script fits a call that must succeed without showing a message.
  EXPECT_TRUE(s.Run("", [&](Program& p) { result = TryCreateFile(p, "new.k04"); }));
  EXPECT_TRUE(result);
  // The file is really on disk after the call, so this is more than a test of whether it could be
  // created.
  EXPECT_TRUE(std::filesystem::exists(s.dir / "new.k04"));
  // a missing directory is left to the writer, which reports it
  EXPECT_TRUE(s.Run("", [&](Program& p) { result = TryCreateFile(p, "nodir/new.k04"); }));
  EXPECT_TRUE(result);

  // D.K04 is matched to the directory d.k04 regardless of case, and a directory cannot be opened
  // for writing.
  s.Run("Space", [&](Program& p) { result = TryCreateFile(p, "D.K04"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(MessageShown(s), "Запрет доступа к файлу !!!");
}

TEST(TryCreateFile, AWriteProtectedDiskIsReported) {
  FilesSession s;
  auto faults = s.InstallFaults();
  // EROFS is the errno of a read-only file system and has to come out as the WriteProtected
  // message.
  faults->openError = EROFS;
  bool result = true;
  s.Run("Space", [&](Program& p) { result = TryCreateFile(p, "new.k04"); });
  EXPECT_FALSE(result);
  const TextScreen& shown = s.host.shown.front();
  EXPECT_EQ(TextAt(shown, 22, 15, 25), " Диск доступен только для");
  // Column 30 is the table's secondColumn 10 counted from the frame at column 20.
  EXPECT_EQ(TextAt(shown, 30, 16, 8), " чтения.");
  EXPECT_EQ(s.host.bells, 0);
}

}  // namespace
}  // namespace k1804
