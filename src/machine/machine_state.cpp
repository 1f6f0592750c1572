/*
 * Holds the printable name of each path mark at the index of its PathMark value, so a change to
 * the enum's order must be repeated here.
 */
#include "machine/machine_state.h"

namespace k1804 {

const std::array<const char*, kPathMarkCount> kPathMarkNames = {
    "MarkOperandD",         "MarkOperandA",        "MarkOperandZero",    "MarkOperandB",
    "MarkOperandQ",         "MarkQLoad",           "MarkYFromA",         "MarkYFromF",
    "MarkQShift",           "MarkQShiftRight",     "MarkRegShift",       "MarkRegShiftRight",
    "MarkRegWrite",         "MarkNextFromCounter", "MarkNextFromStack",  "MarkNextFromBR",
    "MarkNextFromExternal", "MarkStackPush",       "MarkRegWriteAddress"};

}  // namespace k1804
