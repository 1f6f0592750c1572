/*
 * Supplies the run's status texts, each converted to code page 866 on its first use and kept in a
 * function-local static, so the returned view stays valid afterwards. Each text has 20 characters,
 * the width of the status field.
 */
#include "simulator/run_control.h"

#include "platform/cp866.h"

namespace k1804 {

std::string_view StatusStartText() {
  static const std::string t = Cp866("  Начало программы  ");
  return t;
}
std::string_view StatusFinishedText() {
  static const std::string t = Cp866("Программа выполнена.");
  return t;
}
std::string_view StatusInterruptedText() {
  static const std::string t = Cp866("Программа прервана. ");
  return t;
}
std::string_view StatusEditingText() {
  static const std::string t = Cp866("Режим редактирования");
  return t;
}

// Not built yet.
void RunMicroprogram(Program&) {}
void ShowRunStatus(Program&) {}
void ShowStatusPanels(Program&) {}
void WriteStatusLine(Program&, std::string_view) {}
void DrawMarker(Program&) {}
void EraseMarker(Program&) {}

}  // namespace k1804
