// The file-name field.
#include "files/edit_line.h"

#include <gtest/gtest.h>

#include "files_test_support.h"

namespace k1804 {
namespace {

using namespace files_testing;

const std::string kFull = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";  // 35 characters

// One run of the field: its starting state, the keys, and the state after Enter or Esc. Both texts
// are in code page 866 so that their size equals the number of columns, which the padding below
// relies on.
struct EditCase {
  const char* what;
  std::string start;  // code page 866
  bool insertMode;
  const char* keys;
  std::string text;  // code page 866
  // Counted from 0 at the first column of the field. In a full field the highest position is 34,
  // on the last character.
  int position;      // of the cursor in the text
  bool cancelled;
};

TEST(EditLine, Keys) {
  // A full field never grows past 35 characters. Inserting x at position 34 pushes the old last
  // character out, and the cursor stays at 34 because there is no column after it.
  const EditCase cases[] = {
      {"insert a letter", "*.k04", true, "A Enter", "A*.k04", 1, false},
      {"overwrite a letter", "*.k04", false, "A Enter", "A.k04", 1, false},
      {"backspace twice at the end", "*.k04", true, "End Bksp Bksp Enter", "*.k", 3, false},
      {"127 works as backspace", "*.k04", true, "End Byte:127 Enter", "*.k0", 4, false},
      {"backspace in the middle", "*.k04", true, "Right Right Bksp Enter", "*k04", 1, false},
      {"del on the first character", "*.k04", true, "Del Enter", ".k04", 0, false},
      {"del after the last character", "*.k04", true, "End Del Enter", "*.k04", 5, false},
      {"typing at the end appends", "*.k04", false, "End x Enter", "*.k04x", 6, false},
      {"full field: End stands on the last character", kFull, true, "End Enter", kFull, 34, false},
      {"full field: overwrite the last character", kFull, false, "End x Enter",
       kFull.substr(0, 34) + "x", 34, false},
      {"full field: insert before the last drops it", kFull, true, "End x Enter",
       kFull.substr(0, 34) + "x", 34, false},
      {"full field: insert at the start drops the last", kFull, true, "x Enter",
       "x" + kFull.substr(0, 34), 1, false},
      {"full field: overwrite at the start", kFull, false, "x Enter", "x" + kFull.substr(1), 1,
       false},
      {"left at the first position", "*.k04", true, "Left Enter", "*.k04", 0, false},
      {"right at the end", "*.k04", true, "End Right Enter", "*.k04", 5, false},
      {"backspace at the first position", "*.k04", true, "Bksp Enter", "*.k04", 0, false},
      {"home after moving", "*.k04", true, "Right Right Home B Enter", "B*.k04", 1, false},
      {"other extended keys do nothing", "*.k04", true, "Up Down PgUp PgDn F1 F10 C-F1 Enter",
       "*.k04", 0, false},
      {"esc keeps the edited text", "*.k04", true, "A Esc", "A*.k04", 1, true},
      {"letters keep their case", "*.k04", true, "End Bksp Bksp Bksp a B Enter", "*.aB", 4, false},
      {"cyrillic letters are taken", "*.k04", true, "\"Пр\" Enter", Cp866("Пр*.k04"), 2, false},
      {"typing into an empty field", "", true, "\"TEST\" Enter", "TEST", 4, false},
  };
  for (const EditCase& c : cases) {
    FilesSession s;
    s.p.files.FileMask = c.start;
    s.p.files.InsertMode = c.insertMode;
    // The field starts wherever the cursor stands, here column 13 of row 2.
    s.p.console.MoveCursor(13, 2);
    // Starts as the wrong answer, so the value must come from the call.
    bool cancelled = !c.cancelled;
    ASSERT_TRUE(s.Run(c.keys, [&](Program& p) {
      // EditLine works directly on FileMask, so even a cancelled edit leaves the changed text
      // there, and restoring it is the caller's task.
      cancelled = EditLine(p, 35) == LineOutcome::Cancelled;
    })) << c.what;
    EXPECT_EQ(s.p.files.FileMask, c.text) << c.what;
    EXPECT_EQ(cancelled, c.cancelled) << c.what;
    EXPECT_EQ(s.p.console.CursorColumn() - 13, c.position) << c.what;
    EXPECT_EQ(s.p.console.CursorRow(), 2) << c.what;
    // The rest of the field must be blank, which shows that characters removed by Bksp or Del are
    // also erased on the screen.
    const std::string field = c.text + std::string(35 - c.text.size(), ' ');
    EXPECT_EQ(TextAt(s.screen(), 13, 2, 35), Cp866ToUtf8(field)) << c.what;
  }
}

TEST(EditLine, ShowsTheTextAndStartsOnItsFirstCharacter) {
  FilesSession s;
  s.p.console.MoveCursor(13, 2);
  s.Run("", [](Program& p) { EditLine(p, 35); });
  const TextScreen& shown = ScreenBeforeKey(s.host, 0);
  EXPECT_EQ(TextAt(shown, 13, 2, 5), "*.k04");
  EXPECT_EQ(shown.cursorColumn, 12);  // 0-based: column 13
  EXPECT_EQ(shown.cursorRow, 1);
}

TEST(EditLine, InsModeIsKeptForTheNextField) {
  FilesSession s;
  s.p.console.MoveCursor(13, 2);
  s.Run("Ins Enter", [](Program& p) { EditLine(p, 35); });
  EXPECT_FALSE(s.p.files.InsertMode);
  // The previous call left the cursor inside its field, so it has to be put back before each new
  // one.
  s.p.console.MoveCursor(13, 2);
  s.Run("A Enter", [](Program& p) { EditLine(p, 35); });
  // Ins in the first field switched to overwriting, so A replaces the star. In insert mode the
  // result would be "A*.k04".
  EXPECT_EQ(s.p.files.FileMask, "A.k04");
  s.p.console.MoveCursor(13, 2);
  s.Run("Ins Enter", [](Program& p) { EditLine(p, 35); });
  EXPECT_TRUE(s.p.files.InsertMode);
}

TEST(EditLine, AShortFieldKeepsTheCursorOnItsLastColumn) {
  FilesSession s;
  s.p.files.FileMask = "";
  s.p.files.InsertMode = false;
  s.p.console.MoveCursor(5, 3);
  // After a, b and c the field is full and the cursor stays on the third column. There d replaces
  // c and e replaces d.
  s.Run("a b c d e Enter", [](Program& p) { EditLine(p, 3); });
  // the text grows only while it is shorter than the field; then the last
  // column is typed over
  EXPECT_EQ(s.p.files.FileMask, "abe");
  // The field starts at column 5, so its third and last column is 7.
  EXPECT_EQ(s.p.console.CursorColumn(), 7);
}

}  // namespace
}  // namespace k1804
