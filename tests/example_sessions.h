#pragma once
// Whole-program sessions on the examples, opened with F3 from their own
// folder, and the parts of their screen and state that runs are compared by.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "run/batch_run.h"
#include "script_screen.h"
#include "study/study_panel.h"
#include "test_support.h"

namespace k1804 {

// The examples' folder is the working directory for one scope.
class InExamples : public InWorkingDirectory {
 public:
  InExamples() : InWorkingDirectory(std::filesystem::path(K1804_SOURCE_DIR) / "examples") {}
};

// F3, the name field cleared and the example's name typed.
inline std::string Open(const std::string& name) {
  return "F3 Del Del Del Del Del \"" + name + "\" Enter ";
}

inline std::string Repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key + " ";
  return keys;
}

// Every field of the machine, as a trace line holds them.
inline std::string MachineText(const ScriptSession& s) {
  std::string line;
  AppendTraceLine(line, 0, 0, *s.program);
  return line + " MicroCounter=" + std::to_string(s.program->machine.MicroCounter) +
         " StopAddress=" + std::to_string(s.program->machine.StopAddress) +
         " RunStarted=" + std::to_string(s.program->run.RunStarted) +
         " cycles=" + std::to_string(s.program->run.CyclesInRun);
}

// The six panels and the marker column of the sixteen grid rows.
inline std::string PanelsAndMarker(const ScriptSession& s) {
  std::string text;
  for (int row = 12; row <= 17; ++row) text += Text(s, 58, row, 4) + "|";
  for (int address = 0; address < 16; ++address) text += Text(s, 11, 8 + address, 2);
  return text;
}

inline std::string StatusLine(const ScriptSession& s) { return Text(s, 58, 23, 20); }

// The dump's line of sounds: "beeps 100/30 …".
inline std::string Beeps(const ScriptSession& s) {
  const std::string dump = s.Dump();
  const size_t at = dump.find("\nbeeps");
  return dump.substr(at + 1, dump.find('\n', at + 1) - at - 1);
}

// The study panel's cells as text, row by row.
inline std::vector<std::string> PanelRows(const Program& p) {
  SideCells cells{};
  PaintStudyPanel(p, cells);
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    std::string text;
    for (const Cell& cell : row) text += static_cast<char>(cell.character);
    rows.push_back(Cp866ToUtf8(text));
  }
  return rows;
}

}  // namespace k1804
