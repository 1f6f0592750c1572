// Paths taken for speed give what the plain ones give: the console's text
// run, and an automatic run that writes its blanks only once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_screen/main_screen.h"
#include "hosts/script/script_host.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "screen/primitives.h"
#include "run_screen/reset.h"
#include "run_screen/run_control.h"
#include "test_support.h"

namespace k1804 {
namespace {

void ExpectSameConsole(const Console& fast, const Console& plain, const std::string& what) {
  EXPECT_EQ(fast.CursorColumn(), plain.CursorColumn()) << what;
  EXPECT_EQ(fast.CursorRow(), plain.CursorRow()) << what;
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < kScreenColumns; ++column)
      ASSERT_EQ(fast.screen().at(column, row), plain.screen().at(column, row))
          << what << " at column " << column << " row " << row;
}

TEST(FastPaths, WriteTextActsAsWriteCharForEveryByteAtEveryPlace) {
  // Texts of 20 bytes (two words of eight and a tail) with one byte of every
  // value at every place, written in the middle of a row, just before its end
  // and in a small window where they wrap and scroll.
  struct Place {
    const char* name;
    int x1, y1, x2, y2, column, row;
  };
  const Place places[] = {{"middle", 1, 1, 80, 25, 10, 5},
                          {"row end", 1, 1, 80, 25, 61, 25},
                          {"small window", 30, 10, 45, 12, 5, 3}};
  for (const Place& place : places) {
    for (int value = 0; value < 256; ++value) {
      for (int at = 0; at < 20; ++at) {
        std::string text(20, 'x');
        text[at] = static_cast<char>(value);
        Console fast, plain;
        for (Console* c : {&fast, &plain}) {
          c->SetTextWindow(place.x1, place.y1, place.x2, place.y2);
          c->SetTextAttribute(0x1E);
          c->MoveCursor(place.column, place.row);
        }
        fast.WriteText(text);
        for (char ch : text) plain.WriteChar(static_cast<uint8_t>(ch));
        ExpectSameConsole(fast, plain,
                          std::string(place.name) + ", byte " + std::to_string(value) + " at " +
                              std::to_string(at));
        if (HasFailure()) return;
      }
    }
  }
}

// Rows 0-14: R1 := R1 + 1, CONT; row 15: JMP 0. Visits every row, never ends.
void StoreEveryRowLoop(MicroprogramStore& store) {
  const auto word = WordFromBits;
  //                              BR   CA   M1ID M0IS C0IF A    B    D
  const MicroWord increment = word("0000 0010 0011 0011 1000 0000 0001 0000");
  const MicroWord jumpToZero = word("0000 0001 0001 0000 0000 0000 0000 0000");
  for (int a = 0; a < 15; ++a) store.ControlStore[a] = increment;
  store.ControlStore[15] = jumpToZero;
  FindLastUsedRow(store);
}

TEST(FastPaths, AnAutomaticRunLeavesTheScreenAsWritingEveryCycleWould) {
  // F6 starts, a plain key arrives in the middle of the run and is passed
  // over, Esc stops it.
  ScriptHost host(ParseKeyTokens("F6 Idle:300 x Idle:300 Esc"));
  Program p(&host);
  p.editor.ScreenBackground = color::Green;
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.ClearTextWindow();
  DrawTitleAndKeyBar(p);
  DrawMainScreenBody(p);
  ResetMachine(p, true);
  StoreEveryRowLoop(p.store);
  p.files.FileUnnamed = false;
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  const TextScreen before = p.console.screen();

  RunMicroprogram(p);

  ASSERT_EQ(p.editor.LastKey, key::Esc);
  EXPECT_GT(p.machine.RegisterFile[1] + p.machine.MicroCounter, 0) << "the run made cycles";
  // Left of the panels nothing differs from before the run: the marker drawn
  // at the start and erased in every row it passed is blank again.
  const TextScreen& after = p.console.screen();
  for (int row = 0; row < kScreenRows; ++row)
    for (int column = 0; column < 56; ++column)
      ASSERT_EQ(after.at(column, row), before.at(column, row))
          << "column " << column + 1 << " row " << row + 1;
  std::string status;
  for (int column = 57; column < 77; ++column) {
    status += static_cast<char>(after.at(column, 22).character);
    EXPECT_EQ(after.at(column, 22).attribute, 0x2F);
  }
  EXPECT_EQ(Cp866ToUtf8(status), "Программа прервана. ");
  EXPECT_EQ(p.console.CursorColumn(), 78);
  EXPECT_EQ(p.console.CursorRow(), 23);
}

// The script host asked only every `interval` polls, as the terminal host is:
// the run control then makes the cycles between in batches.
class SparsePolls final : public Host {
 public:
  SparsePolls(ScriptHost& inner, int interval) : inner_(inner), interval_(interval) {}
  void ShowText(const TextScreen& screen) override { inner_.ShowText(screen); }
  bool EnterGraphics() override { return inner_.EnterGraphics(); }
  void ShowGraphics(const Framebuffer& frame) override { inner_.ShowGraphics(frame); }
  void LeaveGraphics() override { inner_.LeaveGraphics(); }
  void WaitForKeys(std::chrono::milliseconds timeout, KeyQueue& keys) override {
    inner_.WaitForKeys(timeout, keys);
  }
  void Beep(int hz, int ms) override { inner_.Beep(hz, ms); }
  void Bell() override { inner_.Bell(); }
  int PollInterval() const override { return interval_; }

 private:
  ScriptHost& inner_;
  int interval_;
};

// R1 counts up to 16 in rows 0-1, R2 counts those rounds in rows 2-3, and the
// jump past row 3 ends the run: 1100 cycles or so, all four markers erased.
void StoreNestedCount(MicroprogramStore& store) {
  const auto word = WordFromBits;
  //                         BR   CA   M1ID M0IS C0IF A    B    D
  store.ControlStore[0] = word("0000 0010 0011 0101 0000 0001 0001 0001");  // R1 := R1 + 1, CONT
  store.ControlStore[1] = word("0000 0000 0001 0000 0000 0000 0000 0000");  // CJ ~Z 0
  store.ControlStore[2] = word("0000 0010 0011 0101 0000 0010 0010 0001");  // R2 := R2 + 1, CONT
  store.ControlStore[3] = word(
      "0000 0000 0001 0000 0000 0000 0000 0000");  // CJ ~Z 0, else past the end
  FindLastUsedRow(store);
}

struct RunResult {
  TextScreen screen;
  int cursorColumn, cursorRow;
  MachineState machine;
  uint32_t marks;
  MicroWord editRow;
  std::vector<std::string> sounds;
  bool runStarted;
};

RunResult RunNestedCount(const std::string& keys, int interval) {
  ScriptHost script(ParseKeyTokens(keys));
  SparsePolls host(script, interval);
  Program p(&host);
  SetColors(p.console, color::White, color::Green);
  p.console.ClearTextWindow();
  DrawTitleAndKeyBar(p);
  DrawMainScreenBody(p);
  ResetMachine(p, true);
  StoreNestedCount(p.store);
  p.files.FileUnnamed = false;
  RunMicroprogram(p);
  return {p.console.screen(), p.console.CursorColumn(), p.console.CursorRow(), p.machine,
          p.pathMarks.bits,   p.store.EditRow,          script.sounds(),       p.run.RunStarted};
}

TEST(FastPaths, AnAutomaticRunInBatchesEndsAsOnePollAtATime) {
  // Without a key, and with a plain key (passed over) somewhere in the run.
  for (const std::string keys : {"F6", "F6 Idle:3 x", "F6 Idle:7 x Idle:2 y"}) {
    const RunResult plain = RunNestedCount(keys, 1);
    ASSERT_EQ(plain.machine.RegisterFile[2], 0) << "R2 wrapped: the run went all the way";
    ASSERT_FALSE(plain.runStarted) << "finished";
    for (int interval : {2, 64, 1000}) {
      const RunResult batched = RunNestedCount(keys, interval);
      const std::string what = keys + ", a poll in " + std::to_string(interval);
      for (int row = 0; row < kScreenRows; ++row)
        for (int column = 0; column < kScreenColumns; ++column)
          ASSERT_EQ(batched.screen.at(column, row), plain.screen.at(column, row))
              << what << " at column " << column << " row " << row;
      EXPECT_EQ(batched.cursorColumn, plain.cursorColumn) << what;
      EXPECT_EQ(batched.cursorRow, plain.cursorRow) << what;
      for (const StateField& field : kStateFields) {
        if (field.kind != StateFieldKind::Byte) continue;
        EXPECT_EQ(batched.machine.*field.byte, plain.machine.*field.byte)
            << what << " " << field.name;
      }
      EXPECT_EQ(batched.machine.RegisterFile, plain.machine.RegisterFile) << what;
      EXPECT_EQ(batched.machine.AddressStack, plain.machine.AddressStack) << what;
      EXPECT_EQ(batched.machine.StatusLatch, plain.machine.StatusLatch) << what;
      EXPECT_EQ(batched.machine.MicroCounter, plain.machine.MicroCounter) << what;
      EXPECT_EQ(batched.marks, plain.marks) << what;
      EXPECT_EQ(batched.editRow, plain.editRow) << what;
      EXPECT_EQ(batched.sounds, plain.sounds) << what;
    }
  }
}

}  // namespace
}  // namespace k1804
