// The DOS file services over a POSIX file system.
#include "file_services/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "files_test_support.h"
#include "platform/cp866.h"

namespace k1804 {
namespace {

using files_testing::FaultyFileSystem;
using files_testing::ReadBytes;
using files_testing::ScratchDir;
using files_testing::WriteBytes;

// ---- path text ----

TEST(DosPaths, SplitPathTakesBothSeparatorsAndTheLastDot) {
  // In each row dir, name and ext joined give the path back: the separator stays with the
  // directory and the dot with the extension, so no character is lost.
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  };
  // A dot counts only after the last separator, so "dir.x/name" has no extension. The drive's
  // colon ends a directory too, which splits "A:PROG" into "A:" and "PROG".
  const Case cases[] = {
      {"*.k04", "", "*", ".k04"},
      {"C:\\WORK\\TEST.K04", "C:\\WORK\\", "TEST", ".K04"},
      {"sub/prog.txt", "sub/", "prog", ".txt"},
      {"a\\b/c", "a\\b/", "c", ""},
      {"A:PROG", "A:", "PROG", ""},
      {"dir.x/name", "dir.x/", "name", ""},
      {"archive.tar.gz", "", "archive.tar", ".gz"},
      {"sub/", "sub/", "", ""},
      {"name.", "", "name", "."},
      {"", "", "", ""},
      // long names and directories are held whole
      {"/home/student/a very long directory name/microprogram.k04",
       "/home/student/a very long directory name/", "microprogram", ".k04"},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.dir, c.dir) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.ext, c.ext) << c.path;
  }
}

TEST(DosPaths, MatchingFollowsTheDosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // Name and extension are matched apart. "*.*" takes "readme", which has no dot at all, while
  // "*.k04" needs the extension. A "?" inside the name must take one character, so "T?ST" refuses
  // "TST". In "A*B" the B is dropped after the star, and "AXYZ" passes without one.
  const Case cases[] = {
      {"*.k04", "TEST.K04", true},
      {"*.K04", "test.k04", true},
      {"*.k04", "test.k05", false},
      {"*.k04", "test", false},
      {"*.k04", ".", false},
      {"*.k04", "..", false},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", "readme", true},
      {"*.*", "a.b", true},
      {"*", "readme", true},
      {"*", "a.b", false},  // no extension in the pattern: none in the name
      {"T?ST.K04", "TEST.K04", true},
      {"T?ST.K04", "TST.K04", false},
      {"TEST?.K04", "TEST.K04", true},  // a trailing "?" may match nothing
      {"TEST??.K0?", "TEST.K0", true},
      {"A*B.K04", "AXYZ.K04", true},  // after "*" the rest of the part is ignored
      {"?.k04", "ab.k04", false},
      {"test.k04", "TEST.K04", true},
      {"*.gz", "archive.tar.gz", true},
      {"*.tar", "archive.tar.gz", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(DosPaths, CyrillicLettersMatchIgnoringCase) {
  // In code page 866 the small letters lie in two ranges, а–п at 0x20 above their capitals and р–я
  // at 0x50 above. This word has letters from both, so folding by one fixed distance would fail
  // here.
  EXPECT_TRUE(MatchesDosPattern(Cp866("программа.k04"), Cp866("ПРОГРАММА.K04")));
  // Ё and ё stand apart from the alphabet in code page 866, one code from each other, and need a
  // case of their own.
  EXPECT_TRUE(MatchesDosPattern(Cp866("ёж?.*"), Cp866("ЁЖИ.txt")));
  EXPECT_FALSE(MatchesDosPattern(Cp866("а.k04"), Cp866("б.k04")));
  EXPECT_TRUE(SameNameIgnoringCase(Cp866("Яя"), Cp866("яЯ")));
}

TEST(DosPaths, NamesAreCodePage866InsideAndUtf8OnDisk) {
  EXPECT_EQ(Cp866NameFromDisk("Тест.k04"), Cp866("Тест.k04"));
  EXPECT_EQ(DiskNameFromCp866(Cp866("Тест.k04")), "Тест.k04");
  // letters the code page lacks, broken UTF-8 and control characters show as "?"
  EXPECT_EQ(Cp866NameFromDisk("日本.k04"), "??.k04");
  // The byte E9 would open a three-byte UTF-8 sequence, but a dot follows. Just the broken byte
  // turns into "?"; the extension after it must survive.
  EXPECT_EQ(Cp866NameFromDisk("caf\xE9.k04"), "caf?.k04");
  EXPECT_EQ(Cp866NameFromDisk("a\nb"), "a?b");
}

TEST(DosPaths, TimeIsPackedInTheFatLayoutInLocalTime) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so these fields say 21 December 1998, 13:05:07.
  t.tm_year = 98;
  t.tm_mon = 11;
  t.tm_mday = 21;
  t.tm_hour = 13;
  t.tm_min = 5;
  t.tm_sec = 7;
  // A negative value lets mktime find out whether summer time applies, so the local hour stays 13
  // in any time zone the test runs in.
  t.tm_isdst = -1;
  const uint32_t packed = PackDosTime(std::mktime(&t));
  // The high word is the date: years since 1980 from bit 9 (1998 gives 18), the month from bit 5,
  // the day in the low five bits.
  EXPECT_EQ(packed >> 16, (18u << 9) | (12u << 5) | 21u);
  // The low word is the time: hours from bit 11, minutes from bit 5, and seconds halved to fit
  // five bits, so 7 becomes 3 and the odd second is lost.
  EXPECT_EQ(packed & 0xFFFF, (13u << 11) | (5u << 5) | 3u);
  t.tm_year = 70;  // before 1980: the earliest DOS date
  // The result is 1 January 1980 at midnight: the 13:05:07 still held in t is dropped along with
  // the year.
  EXPECT_EQ(PackDosTime(std::mktime(&t)), ((1u << 5) | 1u) << 16);
}

TEST(DosPaths, OsErrorsMapOntoDosCodes) {
  struct Case {
    int error;
    IoDirection direction;
    int code;
  };
  // EIO is the one error listed twice: the direction decides between a write fault and a read
  // fault. Zero stays zero, so a successful call can be passed through the mapping as well.
  const Case cases[] = {
      {0, IoDirection::Read, 0},
      {ENOENT, IoDirection::Read, dos::FileNotFound},
      {ENOTDIR, IoDirection::Read, dos::PathNotFound},
      {ENAMETOOLONG, IoDirection::Read, dos::PathNotFound},
      {ELOOP, IoDirection::Read, dos::PathNotFound},
      {EMFILE, IoDirection::Read, dos::TooManyOpenFiles},
      {ENFILE, IoDirection::Write, dos::TooManyOpenFiles},
      {EACCES, IoDirection::Read, dos::AccessDenied},
      {EPERM, IoDirection::Write, dos::AccessDenied},
      {EISDIR, IoDirection::Write, dos::AccessDenied},
      {EBUSY, IoDirection::Write, dos::AccessDenied},
      {EINVAL, IoDirection::Read, dos::InvalidAccessCode},
      {EBADF, IoDirection::Write, dos::InvalidAccessCode},
      {EROFS, IoDirection::Write, dos::WriteProtected},
      {ENOMEDIUM, IoDirection::Read, dos::DriveNotReady},
      {ENXIO, IoDirection::Read, dos::DriveNotReady},
      {ESTALE, IoDirection::Read, dos::DriveNotReady},
      {EMEDIUMTYPE, IoDirection::Read, dos::UnknownMedia},
      {ENOSPC, IoDirection::Write, dos::WriteFault},
      {EDQUOT, IoDirection::Write, dos::WriteFault},
      {EIO, IoDirection::Write, dos::WriteFault},
      {EIO, IoDirection::Read, dos::ReadFault},
      {EUCLEAN, IoDirection::Read, dos::HardwareFailure},
      {EREMOTEIO, IoDirection::Write, dos::HardwareFailure},
      {ENOEXEC, IoDirection::Read, dos::InvalidFunction},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosCodeFromErrno(c.error, c.direction), c.code) << "errno " << c.error;
}

// ---- native paths ----

// The directory a path is in and its last name, as a save needs them for its
// fresh file beside the old one; the bytes of a name pass unchanged.
TEST(NativePaths, ParentAndBaseIgnoreSeparatorsAtTheEnd) {
  struct Case {
    const char* path;
    const char* trimmed;
    const char* parent;
    const char* base;
  };
  // A bare name has "." as its parent, which gives a usable directory to put a file in. The root
  // keeps its single separator and is its own parent. ".." is treated as an ordinary last name:
  // the functions work on the text and resolve nothing.
  const Case cases[] = {
      {"", "", ".", ""},
      {"a", "a", ".", "a"},
      {"a/", "a", ".", "a"},
      {"/", "/", "/", ""},
      {"/a", "/a", "/", "a"},
      {"/a/b", "/a/b", "/a", "b"},
      {"/a/b//", "/a/b", "/a", "b"},
      {"/a/..", "/a/..", "/a", ".."},
      {"dir/\xff\xfe.k04", "dir/\xff\xfe.k04", "dir", "\xff\xfe.k04"},  // not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutTrailingSeparators(c.path).native(), c.trimmed) << c.path;
    EXPECT_EQ(ParentOf(c.path).native(), c.parent) << c.path;
    EXPECT_EQ(BaseOf(c.path), c.base) << c.path;
  }
}

// ---- the services on a real directory ----

class DosServices : public ::testing::Test {
 protected:
  // Relative names given to dos now lead into the scratch directory, the same place the tests fill
  // through dir.
  void SetUp() override { dos.SetWorkingDirectory(dir.path()); }
  // Puts a new faulty file system under dos and returns it, so a test can switch errors on and off
  // between calls. A second call replaces the first object, and its settings go with it.
  std::shared_ptr<FaultyFileSystem> Faults() {
    auto f = std::make_shared<FaultyFileSystem>();
    dos.SetFileSystem(f);
    return f;
  }
  std::vector<std::string> Found(const std::string& pattern, uint8_t attributes) {
    DirectorySearch search;
    FoundEntry entry;
    std::vector<std::string> names;
    // Any nonzero code ends the loop, an error as well as the normal end, so an empty list does
    // not tell the two apart; FirstCode is there for the codes. The names keep the order of the
    // search, which the tests compare too.
    for (int code = dos.FindFirstEntry(pattern, attributes, search, entry); code == 0;
         code = dos.FindNextEntry(search, entry))
      names.push_back(entry.Name);
    return names;
  }
  int FirstCode(const std::string& pattern) {
    DirectorySearch search;
    FoundEntry entry;
    return dos.FindFirstEntry(pattern, attr::AnyFile, search, entry);
  }

  // Declared before dos, so it is built first and destroyed last: the directory outlives the
  // services that work in it.
  ScratchDir dir;
  DosFileServices dos;
};

TEST_F(DosServices, SearchCodes) {
  WriteBytes(dir / "TEST.K04", "1");
  WriteBytes(dir / "plain", "x");
  std::filesystem::create_directory(dir / "sub");
  EXPECT_EQ(FirstCode("test.k04"), 0);
  EXPECT_EQ(FirstCode("other.k04"), dos::NoMoreFiles);  // nothing here: not "file not found"
  EXPECT_EQ(FirstCode("missing/*.k04"), dos::PathNotFound);
  // "plain" exists but is a regular file; used as a directory it gives the same code as a missing
  // one.
  EXPECT_EQ(FirstCode("plain/*.k04"), dos::PathNotFound);
  EXPECT_EQ(FirstCode("SUB"), 0);  // a directory counts as found
  // The directory exists and merely holds no match, which must stay distinct from the missing
  // directory above.
  EXPECT_EQ(FirstCode("sub\\*.k04"), dos::NoMoreFiles);
}

TEST_F(DosServices, SearchListsDotEntriesAndHonoursTheAttributes) {
  WriteBytes(dir / "a.k04", "1");
  WriteBytes(dir / ".hidden.k04", "1");
  std::filesystem::create_directory(dir / "d.k04");
  EXPECT_EQ(Found("*.*", attr::AnyFile),
            (std::vector<std::string>{".", "..", ".hidden.k04", "a.k04", "d.k04"}));
  // With no attribute bits just plain files come back: the directory and the name with a leading
  // dot, which counts as hidden, are left out.
  EXPECT_EQ(Found("*.k04", 0), (std::vector<std::string>{"a.k04"}));
  // A bit adds its kind of entry to the plain files; it does not limit the search to that kind, so
  // a.k04 is still listed.
  EXPECT_EQ(Found("*.k04", attr::Directory), (std::vector<std::string>{"a.k04", "d.k04"}));
  EXPECT_EQ(Found("*.k04", attr::Hidden), (std::vector<std::string>{".hidden.k04", "a.k04"}));
}

TEST_F(DosServices, BrokenLinksAreLeftOutOfASearch) {
  WriteBytes(dir / "b.k04", "1");
  // The two links sort on either side of b.k04. The first must be skipped without ending the
  // search, or b.k04 would be missing from the result.
  std::filesystem::create_symlink("missing.k04", dir / "a.k04");
  std::filesystem::create_symlink("c.k04", dir / "c.k04");  // points at itself
  EXPECT_EQ(Found("*.k04", attr::AnyFile), (std::vector<std::string>{"b.k04"}));
}

TEST_F(DosServices, EntriesCarryAttributesSizeAndTime) {
  WriteBytes(dir / "f.k04", std::string(1023, '0'));
  std::filesystem::create_directory(dir / "sub");
  ::chmod((dir / "f.k04").c_str(), 0444);
  DirectorySearch search;
  FoundEntry entry;
  ASSERT_EQ(dos.FindFirstEntry("f.k04", attr::AnyFile, search, entry), 0);
  EXPECT_EQ(entry.Size, 1023);
  // Mode 0444 has no write bit, which shows as ReadOnly; Archive marks the ordinary file. The
  // directory below carries neither.
  EXPECT_EQ(entry.Attributes, attr::Archive | attr::ReadOnly);
  struct stat st {};
  ::stat((dir / "f.k04").c_str(), &st);
  EXPECT_EQ(entry.Time, PackDosTime(st.st_mtime));
  ASSERT_EQ(dos.FindFirstEntry("sub", attr::AnyFile, search, entry), 0);
  EXPECT_EQ(entry.Attributes, attr::Directory);
  uint8_t a = 0;
  EXPECT_EQ(dos.GetFileAttributes("SUB", a), 0);
  EXPECT_EQ(a, attr::Directory);
  // A missing name gives FileNotFound here, whereas a search for one gives NoMoreFiles. A missing
  // directory is PathNotFound in both.
  EXPECT_EQ(dos.GetFileAttributes("nothing", a), dos::FileNotFound);
  EXPECT_EQ(dos.GetFileAttributes("nowhere/nothing", a), dos::PathNotFound);
}

TEST_F(DosServices, ExpandPathGivesTheAbsolutePathWithoutDotParts) {
  // ExpandPath answers in code page 866, so the expected base is converted from the disk's UTF-8
  // first.
  const std::string base = Cp866NameFromDisk(dir.path().string());
  EXPECT_EQ(dos.ExpandPath("*.k04"), base + "/*.k04");
  // Neither sub nor x exists: the dot parts are removed from the text alone, without looking at
  // the disk.
  EXPECT_EQ(dos.ExpandPath("sub\\..\\.\\x\\*.k04"), base + "/x/*.k04");
  EXPECT_EQ(dos.ExpandPath("sub\\"), base + "/sub/");
  EXPECT_EQ(dos.ExpandPath("/a//b/../c"), "/a/c");
  // Going up from the root stays at the root.
  EXPECT_EQ(dos.ExpandPath("/.."), "/");
}

TEST_F(DosServices, NamesResolveIgnoringCaseAndAcrossBothSeparators) {
  WriteBytes(dir / "Sub" / "TEST.K04", "1 0 1");
  ReadFile file;
  ASSERT_EQ(dos.OpenForReading("sub\\test.k04", file), 0);
  std::string bytes;
  EXPECT_EQ(file.ReadAll(bytes), 0);
  EXPECT_EQ(bytes, "1 0 1");
  // The bytes, not merely an equal path: "a//b" would compare equal to "a/b".
  EXPECT_EQ(dos.ResolvePath("SUB/Test.k04").native(), (dir / "Sub" / "TEST.K04").native());
  // The part that exists takes its spelling from the disk ("Sub"), while the missing last name
  // stays as typed, ready for a new file.
  EXPECT_EQ(dos.ResolvePath("sub/new.k04").native(), (dir / "Sub" / "new.k04").native());
  EXPECT_EQ(dos.ResolvePath(Cp866("Папка/Файл.k04")).native(),
            (dir / "Папка" / "Файл.k04").native());
  EXPECT_EQ(dos.ResolvePath("sub\\").native(), (dir / "Sub" / "").native());
  EXPECT_EQ(dos.ResolvePath("\\").native(), "/");
}

TEST_F(DosServices, OpenForReadingCodes) {
  WriteBytes(dir / "x.k04", "1");
  std::filesystem::create_directory(dir / "d.k04");
  ReadFile file;
  EXPECT_EQ(dos.OpenForReading("missing.k04", file), dos::FileNotFound);
  EXPECT_EQ(dos.OpenForReading("nodir/x.k04", file), dos::PathNotFound);
  EXPECT_EQ(dos.OpenForReading("x.k04/y.k04", file), dos::PathNotFound);
  // POSIX lets a directory be opened for reading and fails at the first read, so the refusal has
  // to come from the service itself.
  EXPECT_EQ(dos.OpenForReading("d.k04", file), dos::AccessDenied);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(dos.OpenForReading("X.K04", file), 0);
  EXPECT_TRUE(file.IsOpen());
}

TEST_F(DosServices, CreateForWritingKeepsAnExistingFile) {
  WriteBytes(dir / "old.k04", "keep me");
  std::filesystem::create_directory(dir / "d.k04");
  // Two things are checked: the other spelling must find old.k04 instead of making a second file,
  // and opening it must not cut it to nothing.
  EXPECT_EQ(dos.CreateForWriting("OLD.K04"), 0);
  EXPECT_EQ(ReadBytes(dir / "old.k04"), "keep me");
  EXPECT_EQ(dos.CreateForWriting("new.k04"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "new.k04"));
  EXPECT_EQ(dos.CreateForWriting("d.k04"), dos::AccessDenied);
}

TEST_F(DosServices, InjectedFaultsGiveTheirCodes) {
  auto faults = Faults();
  WriteBytes(dir / "x.k04", "1");
  faults->listError = EIO;
  EXPECT_EQ(FirstCode("*.k04"), dos::ReadFault);
  faults->listError = EACCES;
  EXPECT_EQ(FirstCode("*.k04"), dos::AccessDenied);
  // A fault stays on until it is cleared; left set, the listing error could answer in place of the
  // open error tested next.
  faults->listError = 0;
  faults->openError = EMFILE;
  ReadFile file;
  EXPECT_EQ(dos.OpenForReading("x.k04", file), dos::TooManyOpenFiles);
  faults->openError = EROFS;
  EXPECT_EQ(dos.CreateForWriting("y.k04"), dos::WriteProtected);
  faults->openError = ENOMEDIUM;
  EXPECT_EQ(dos.CreateForWriting("y.k04"), dos::DriveNotReady);
}

// ---- replacing a file's contents ----

std::vector<std::string> DirectoryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosServices, ReplaceWritesTheNewContentsAndKeepsThePermissions) {
  const auto file = dir / "p.k04";
  WriteBytes(file, "old");
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(dos.ReplaceFileContents(file, "new contents"), 0);
  EXPECT_EQ(ReadBytes(file), "new contents");
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The contents may arrive in a fresh file renamed over the old one, which would have its own
  // mode; 0640 must be carried over to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(DirectoryNames(dir.path()), (std::vector<std::string>{"p.k04"}));
}

TEST_F(DosServices, ReplaceWritesThroughASymbolicLink) {
  WriteBytes(dir / "real.k04", "old");
  std::filesystem::create_symlink("real.k04", dir / "link.k04");
  EXPECT_EQ(dos.ReplaceFileContents(dir / "link.k04", "new"), 0);
  // A rename onto the link's own path would put a regular file where the link was and leave
  // real.k04 old, so the link has to be followed first.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.k04"));
  EXPECT_EQ(ReadBytes(dir / "real.k04"), "new");
}

TEST_F(DosServices, AFailureOnTheWayLeavesTheOldFileAndNoLeftovers) {
  struct Case {
    const char* what;
    size_t writeBudget;
    int syncError;
    int renameError;
  };
  // writeBudget is the number of bytes taken before writes fail: of the 300 written below, 100 fit
  // in the first row and none in the second. SIZE_MAX sets no limit, so in the last two rows the
  // write passes and the later step fails.
  const Case cases[] = {
      {"write fails half way", 100, 0, 0},
      {"write fails at once", 0, 0, 0},
      {"flush fails", SIZE_MAX, EIO, 0},
      {"rename fails", SIZE_MAX, 0, EXDEV},
  };
  const auto file = dir / "p.k04";
  for (const Case& c : cases) {
    WriteBytes(file, "the student's work");
    // A new faulty file system for each row, so no error from the row before is still set.
    auto faults = Faults();
    faults->writeBudget = c.writeBudget;
    faults->writeError = ENOSPC;
    faults->syncError = c.syncError;
    faults->renameError = c.renameError;
    EXPECT_NE(dos.ReplaceFileContents(file, std::string(300, '1')), 0) << c.what;
    EXPECT_EQ(ReadBytes(file), "the student's work") << c.what;
    EXPECT_EQ(DirectoryNames(dir.path()), (std::vector<std::string>{"p.k04"})) << c.what;
  }
}

TEST_F(DosServices, ADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  const auto file = dir / "p.k04";
  WriteBytes(file, "old");
  auto faults = Faults();
  // The error strikes just the names that contain openFailText, so p.k04 itself still opens and
  // can be rewritten in place.
  faults->openError = EACCES;
  faults->openFailText = ".k1804-";  // the fresh file beside it is refused
  EXPECT_EQ(dos.ReplaceFileContents(file, "new"), 0);
  EXPECT_EQ(ReadBytes(file), "new");
}

TEST_F(DosServices, ShownNamesLeadToTheFileThatWasChosen) {
  WriteBytes(dir / "日.k04", "first");
  WriteBytes(dir / "本.k04", "second");
  ReadFile file;
  std::string bytes;
  // Both files show as "?.k04", since code page 866 has neither character. The remembered pair of
  // shown name and disk name settles which one is opened.
  dos.RememberShownName("", "?.k04", "本.k04");
  ASSERT_EQ(dos.OpenForReading("?.k04", file), 0);
  file.ReadAll(bytes);
  EXPECT_EQ(bytes, "second");
  // Remembering the same shown name again replaces the earlier choice; the later pick wins.
  dos.RememberShownName("", "?.k04", "日.k04");
  ASSERT_EQ(dos.OpenForReading("?.k04", file), 0);
  file.ReadAll(bytes);
  EXPECT_EQ(bytes, "first");
}

// Names that are not UTF-8 and that show alike, in a directory named with a
// separator at its end when remembered and without one when opened.
TEST_F(DosServices, ShownNamesNotInUtf8LeadToTheirOwnBytes) {
  // Byte FE sorts before FF, so the search returns the name called second before the one called
  // first.
  const std::string first = "\xff\xfe.k04", second = "\xfe\xff.k04";
  WriteBytes(dir / "Sub" / first, "first");
  WriteBytes(dir / "Sub" / second, "second");
  DirectorySearch search;
  FoundEntry entry;
  ASSERT_EQ(dos.FindFirstEntry("sub\\*.k04", 0, search, entry), 0);
  EXPECT_EQ(entry.DiskName, second);  // listed in byte order
  const std::string shown = entry.Name;
  ASSERT_EQ(dos.FindNextEntry(search, entry), 0);
  EXPECT_EQ(entry.DiskName, first);
  // Both names show the same text, without which the loop below would not test the choice between
  // them.
  ASSERT_EQ(entry.Name, shown);
  for (const std::string& disk : {first, second}) {
    dos.RememberShownName("sub\\", shown, disk);
    // The directory is remembered as "sub\" but asked for as "SUB/" here and "sub/" below: the
    // spellings must meet at the same remembered entry.
    EXPECT_EQ(dos.ResolvePath("SUB/" + shown).native(), (dir / "Sub" / disk).native());
    ReadFile file;
    ASSERT_EQ(dos.OpenForReading("sub/" + shown, file), 0);
    std::string bytes;
    file.ReadAll(bytes);
    EXPECT_EQ(bytes, ReadBytes(dir / "Sub" / disk));
  }
}

}  // namespace
}  // namespace k1804
