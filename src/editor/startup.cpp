#include "editor/startup.h"

#include "dialogs/help.h"
#include "files/file_commands.h"
#include "editor/editor_loop.h"
#include "main_screen/grid.h"
#include "main_screen/main_screen.h"
#include "files/memory_backup.h"
#include "screen/primitives.h"
#include "run_screen/reset.h"
#include "study/study_panel.h"

namespace k1804 {
namespace {

void StartUp(Program& p) {
  p.editor.ScreenBackground = color::Green;
  AttachStudyPanel(p);
  SetColors(p.console, color::White, p.editor.ScreenBackground);
  p.console.ClearTextWindow();
  DrawTitleAndKeyBar(p);
  FlushKeyboard(p.console);
  ShowHelp(p, kHelpOverview);
  FlushKeyboard(p.console);
  DrawMainScreenBody(p);
  ResetMachine(p, true);
  DrawCurrentRow(p, true);
  p.console.MoveCursor(p.editor.GridLeft + 40, p.editor.GridTop);
}

}  // namespace

int RunProgram(Program& p, const std::string& startFile) {
  try {
    StartUp(p);
    if (!startFile.empty()) {
      OpenFileAtStart(p, startFile);
      RefreshAfterKey(p);
    }
    RunEditorLoop(p);
  } catch (const SessionEnded&) {
    // The window was closed, the terminal went away or a hang-up or
    // termination signal came: end as F10 does.
  }
  BackUpMemory(p);
  ShowReleaseNotice(p);
  return 0;
}

}  // namespace k1804
