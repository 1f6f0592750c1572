// The order in which `k1804 check` hands its results on: whatever the number
// of threads and however unevenly long the files take, every result comes once
// and in the order of its file; and an emit that refuses (a failed write)
// stops the work without waiting for the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cli/check_command.h"

namespace k1804 {
namespace {

TEST(RunInOrder, EveryResultOnceInOrderOnAnyNumberOfThreads) {
  for (const size_t count : {size_t{1}, size_t{7}, size_t{1000}, size_t{20000}})
    for (const unsigned jobs : {1u, 2u, 8u, 64u}) {
      size_t next = 0;
      bool inOrder = true;
      const bool done = RunInOrder(
          count, jobs,
          [](size_t i) {
            // One in a hundred is slow, as an endless program is.
            if (i % 100 == 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
            return CheckedLine{i % 2 ? Verdict::Fail : Verdict::Pass, std::to_string(i)};
          },
          [&](CheckedLine& line) {
            inOrder = inOrder && line.text == std::to_string(next) &&
                      line.verdict == (next % 2 ? Verdict::Fail : Verdict::Pass);
            ++next;
            return true;
          });
      EXPECT_TRUE(done);
      EXPECT_TRUE(inOrder) << count << " files, " << jobs << " jobs";
      EXPECT_EQ(next, count) << count << " files, " << jobs << " jobs";
    }
}

TEST(RunInOrder, ARefusedEmitStopsTheWork) {
  std::atomic<size_t> worked{0};
  size_t emitted = 0;
  const bool done = RunInOrder(
      100000, 8,
      [&](size_t i) {
        ++worked;
        return CheckedLine{Verdict::Pass, std::to_string(i)};
      },
      [&](CheckedLine&) { return ++emitted < 10; });
  EXPECT_FALSE(done);
  EXPECT_EQ(emitted, 10u);
  // Only what was under way or waiting in the ring, not the whole class.
  EXPECT_LT(worked.load(), 100000u / 4);
}

}  // namespace
}  // namespace k1804
