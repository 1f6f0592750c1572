#pragma once
// Room beside the 80x25 screen: a column of 40 cells by 25 rows that a host
// shows to the right of the text screen when it has the room (a terminal of
// 120 columns or more) or when the user asks for it (Ctrl-F7 in a window).
// The 80x25 cells never depend on it.
#include <array>
#include <functional>

#include "platform/text_screen.h"

namespace k1804 {

constexpr int kSidePanelColumns = 40;

using SideCells = std::array<std::array<Cell, kSidePanelColumns>, kScreenRows>;

class SidePanel {
 public:
  // Fills the cells from the program's state as it stands.
  using Painter = std::function<void(SideCells&)>;
  void SetPainter(Painter painter) { painter_ = std::move(painter); }
  bool HasPainter() const { return static_cast<bool>(painter_); }

  // Ctrl-F7: a terminal wide enough shows the panel until it is toggled off;
  // a window or a page shows it only once it is toggled on.
  bool toggled() const { return toggled_; }
  void Toggle() { toggled_ = !toggled_; }

  // The cells painted afresh. Hosts call it only when they show the panel, at
  // most once a frame, so a run pays nothing for a panel nobody sees.
  const SideCells& Current() const {
    if (painter_) painter_(cells_);
    return cells_;
  }

 private:
  Painter painter_;
  bool toggled_ = false;
  mutable SideCells cells_{};
};

}  // namespace k1804
