/*
 * Applies the inline SelectNext step to a whole MachineState and its AddressStack.
 */
#include "machine/sequencer.h"

namespace k1804 {

void SelectNextAddress(MachineState& m, PathMarks& marks) {
  sequencer::SelectNext(m, FieldsOf(m), m.AddressStack, marks.bits);
}

}  // namespace k1804
