// The poll interval of a host that asks by time (the page): a run is asked
// about once a millisecond whatever its speed, within the interval's bounds.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"

namespace k1804 {
namespace {

using host_timing::kLongestPollInterval;
using host_timing::kPollInterval;
using host_timing::TimedPollInterval;

TEST(TimedPollInterval, DoublesWhenPollsComeCloseHalvesWhenFarKeepsBetween) {
  struct Case {
    int interval;
    double msSinceLastPoll;
    int expected;
  };
  const Case cases[] = {
      {2048, 0.1, 4096},
      {2048, 0.49, 4096},
      {2048, 0.5, 2048},
      {2048, 2.0, 2048},
      {2048, 2.01, 1024},
      {2048, 40.0, 1024},
      {kLongestPollInterval, 0.0, kLongestPollInterval},
      {kPollInterval, 1000.0, kPollInterval},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimedPollInterval(c.interval, c.msSinceLastPoll), c.expected)
        << c.interval << " after " << c.msSinceLastPoll << " ms";
}

// Polls of a run at so many cycles a millisecond, from an interval: the
// intervals the host gives one after another.
std::vector<int> Polls(int interval, double cyclesPerMs, int polls) {
  std::vector<int> given;
  for (int i = 0; i < polls; ++i) {
    given.push_back(interval);
    interval = TimedPollInterval(interval, interval / cyclesPerMs);
  }
  return given;
}

TEST(TimedPollInterval, AFastRunIsAskedRarelyASlowOneSoonAgain) {
  // The translated cycle in the page: some 250 000 cycles a millisecond.
  const std::vector<int> fast = Polls(kPollInterval, 250'000, 12);
  EXPECT_EQ(fast.back(), kLongestPollInterval) << "the clock read once per 16384 cycles";
  // Every cycle on the run control's slow path (about 5 µs): from the
  // longest interval back to a poll within two milliseconds in a few polls.
  const std::vector<int> slow = Polls(kLongestPollInterval, 200, 12);
  int pollsToSettle = 0;
  while (slow[static_cast<size_t>(pollsToSettle)] / 200.0 > 2.0) ++pollsToSettle;
  EXPECT_LE(pollsToSettle, 6);
  for (size_t i = static_cast<size_t>(pollsToSettle); i < slow.size(); ++i)
    EXPECT_LE(slow[i] / 200.0, 2.0) << "poll " << i;
}

}  // namespace
}  // namespace k1804
