#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/text/bidi_runs.h"
#include "engine/text/bidi_runs_by_start.h"

namespace qor::text::harfbuzz {
namespace {

// Every run read: those that share a byte with [start, end), in order.
std::vector<std::size_t> crossingByReadingAll(const std::vector<BidiRun>& runs, std::int32_t start, std::int32_t end) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (std::max(start, runs[i].start) < std::min(end, runs[i].end)) found.push_back(i);
  }
  return found;
}

// Seeded lists of runs: a text's runs cut at random and shuffled (as
// visual order lists them), and runs of any range that may overlap.
TEST(BidiRunsByStartTest, FindsTheRunsEveryRunReadFinds) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::vector<BidiRun> runs;
    const auto count = std::int32_t(random() % 30);
    if (seed % 2 == 0) {
      for (std::int32_t at = 0, k = 0; k < count; ++k) {
        const std::int32_t length = 1 + std::int32_t(random() % 9);
        runs.push_back({at, at + length, std::int32_t(random() % 2)});
        at += length;
      }
      std::shuffle(runs.begin(), runs.end(), random);
    } else {
      for (std::int32_t k = 0; k < count; ++k) {
        const auto start = std::int32_t(random() % 100);
        runs.push_back({start, start + std::int32_t(random() % 40) - 5, std::int32_t(random() % 2)});
      }
    }
    const BidiRunsByStart byStart(runs);
    for (int query = 0; query < 200; ++query) {
      const auto start = std::int32_t(random() % 130) - 10;
      const auto end = start + std::int32_t(random() % 50) - 5;
      EXPECT_EQ(byStart.crossing(start, end), crossingByReadingAll(runs, start, end))
          << "seed " << seed << ", [" << start << ", " << end << ")";
    }
  }
}

// The runs of a real mixed text, which partition it.
TEST(BidiRunsByStartTest, FindsTheRunsOfAMixedText) {
  const std::string text = "abc \u05D0\u05D1\u05D2 123 def \u0627\u0644\u0639 ghi";
  const auto n = std::int32_t(text.size());
  const std::vector<BidiRun> runs = getBidiRuns(text, {0, n + 1});
  ASSERT_GT(runs.size(), 3u);
  const BidiRunsByStart byStart(runs);
  for (std::int32_t start = 0; start <= n; ++start) {
    for (std::int32_t end = start; end <= n + 1; ++end) {
      EXPECT_EQ(byStart.crossing(start, end), crossingByReadingAll(runs, start, end)) << start << " " << end;
    }
  }
}

}  // namespace
}  // namespace qor::text::harfbuzz
