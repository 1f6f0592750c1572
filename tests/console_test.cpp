/*
 * Writes twelve characters into a ten-column window and checks that the last two continue on the
 * second row, the cursor behind them.
 */
#include <gtest/gtest.h>

#include "platform/console.h"

namespace k1804 {
namespace {

TEST(Console, WrapsPastTheRightEdge) {
  Console console;
  console.SetTextWindow(1, 1, 10, 3);
  console.WriteText("0123456789AB");
  EXPECT_EQ(console.screen().at(9, 0).character, '9');
  EXPECT_EQ(console.screen().at(0, 1).character, 'A');
  // Cursor positions count from one, screen cells from zero.
  EXPECT_EQ(console.CursorColumn(), 3);
  EXPECT_EQ(console.CursorRow(), 2);
}

}  // namespace
}  // namespace k1804
