/*
 * Checks nearestSnapValue against hand-picked cases and against nearestByScan, a plain linear
 * search that serves as the reference. Both give a position in the list sorted by value, or -1,
 * while ties are settled by the index stored with each value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/snapping/snap_candidates.h"

namespace qor::snapping {
namespace {

// Every value within the threshold, nearest first, earliest collected on ties.
int nearestByScan(const std::vector<SnapValue>& values, float reference, float threshold) {
  int best = -1;
  float bestDistance = threshold;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float distance = std::abs(values[i].value - reference);
    // The test of best keeps values[-1] from being read while nothing is found. As the first
    // comparison is strict, a value exactly at the threshold is not taken.
    if (distance < bestDistance || (best >= 0 && distance == bestDistance && values[i].index < values[best].index)) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

TEST(NearestSnapValue, Cases) {
  // At 11, both 10 and 12 are 1 away; 12 has the lowest stored index, 0, so position 2 is
  // expected. At 17 with threshold 3, 14 and 20 are exactly 3 away, giving -1.
  const std::vector<SnapValue> values{{10.0f, 1}, {10.0f, 3}, {12.0f, 0}, {14.0f, 2}, {20.0f, 4}};
  struct Case {
    float reference;
    float threshold;
    int expected;
  };
  for (const Case& c : {Case{9.0f, 4.0f, 0}, Case{11.0f, 4.0f, 2}, Case{13.0f, 4.0f, 2}, Case{16.9f, 4.0f, 3},
                        Case{17.0f, 3.0f, -1}, Case{30.0f, 4.0f, -1}, Case{0.0f, 4.0f, -1}, Case{10.0f, 0.5f, 0}}) {
    EXPECT_EQ(nearestSnapValue(values, c.reference, c.threshold), c.expected) << c.reference;
  }
  EXPECT_EQ(nearestSnapValue(std::vector<SnapValue>{}, 1.0f, 4.0f), -1);
}

// Crowded sorted lists with many equal values: the answer is the scan's.
TEST(NearestSnapValue, MatchesAScanOfEveryValue) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> position(0, 400);
  for (int round = 0; round < 50; ++round) {
    std::vector<SnapValue> values;
    for (std::uint32_t i = 0; i < 300; ++i) values.push_back({static_cast<float>(position(random)) * 0.5f, i});
    std::stable_sort(values.begin(), values.end(), [](const SnapValue& a, const SnapValue& b) { return a.value < b.value; });
    // References run from -5.1 to 213.69, past both ends of the values, which lie within 0 to 200.
    for (int r = -10; r < 420; r += 3) {
      const float reference = static_cast<float>(r) * 0.51f;
      ASSERT_EQ(nearestSnapValue(values, reference, 4.0f), nearestByScan(values, reference, 4.0f)) << reference;
    }
  }
}

}  // namespace
}  // namespace qor::snapping
