#pragma once
// The one-line file-name field of the Open and Save As dialogs.
#include "program/program.h"

namespace k1804 {

// Edits FileMask in place at the cursor, in a field of maxLength (1 to 35)
// columns, until Enter (Entered) or Esc (Cancelled). FileMask holds the
// edited text either way. A text longer than the field stays whole and
// scrolls in it.
enum class LineOutcome { Entered, Cancelled };
LineOutcome EditLine(Program& p, int maxLength);

}  // namespace k1804
