#include "engine/types/id_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace qor::types {
namespace {

// Near the end of each width the ids run up to the last and then stop:
// nothing wraps back to 0 or to an id handed out before, however often one
// asks again.
TEST(IdCounterTest, EndsAtItsLastIdInsteadOfWrapping) {
  IdCounter<std::uint32_t> wide(UINT32_MAX, UINT32_MAX - 2);
  EXPECT_EQ(wide.take(), UINT32_MAX - 1);
  EXPECT_EQ(wide.take(), UINT32_MAX);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(wide.take(), std::nullopt);

  IdCounter<std::int32_t> signedIds(INT32_MAX, INT32_MAX - 1);
  EXPECT_EQ(signedIds.take(), INT32_MAX);
  EXPECT_EQ(signedIds.take(), std::nullopt);

  IdCounter<std::uint8_t> small;
  for (int expected = 1; expected <= 255; ++expected) ASSERT_EQ(small.take(), std::uint8_t(expected));
  EXPECT_EQ(small.take(), std::nullopt);
}

TEST(IdCounterTest, TheRefusalNamesWhatRanOutOfIds) {
  IdCounter<std::uint32_t> counter(UINT32_MAX, UINT32_MAX);
  try {
    takeIdOrThrow(counter, "subscription");
    FAIL() << "an id was handed out past the last";
  } catch (const IdsUsedUpError& error) {
    EXPECT_EQ(std::string(error.what()), "No subscription id is left: all 4294967295 have been handed out.");
  }
  EXPECT_EQ(idsUsedUp("buffer", 7).id(), "UTILS.IDS_USED_UP");
}

// Threads that take ids at once get each id once, and together every id up
// to the last.
TEST(IdCounterTest, ThreadsTakingAtOnceShareNoId) {
  constexpr std::uint32_t kLast = 40000;
  IdCounter<std::uint32_t> counter(kLast);
  std::vector<std::vector<std::uint32_t>> taken(4);
  std::vector<std::thread> threads;
  for (auto& ids : taken) {
    threads.emplace_back([&counter, &ids] {
      while (auto id = counter.take()) ids.push_back(*id);
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::uint32_t> all;
  for (const auto& ids : taken) all.insert(all.end(), ids.begin(), ids.end());
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), kLast);
  for (std::uint32_t i = 0; i < kLast; ++i) ASSERT_EQ(all[i], i + 1);
}

}  // namespace
}  // namespace qor::types
