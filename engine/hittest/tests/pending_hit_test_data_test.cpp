// The record of hit geometry that waits for a reader stays bounded however
// long nothing reads it: an engine that edits without ever being pointed at
// notes the same blocks run after run, and blocks that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/hittest/pending_hit_test_data.h"

namespace qor::hittest {
namespace {

TEST(PendingHitTestData, BlocksNotedRunAfterRunAreKeptOnce) {
  PendingHitTestData pending;
  for (int run = 0; run < 1000; ++run) {
    for (std::uint32_t i = 0; i < 10; ++i) pending.add(ecs::makeEntity(i, 0));
    pending.compact(100);
    ASSERT_LE(pending.blocks().size(), 64u) << "run " << run;
  }
  EXPECT_FALSE(pending.everyBlock());
  std::vector<ecs::Entity> kept = pending.blocks();
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  ASSERT_EQ(kept.size(), 10u);
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(kept[i], ecs::makeEntity(i, 0));
}

// Blocks made and destroyed again, each noted under a new version: more
// entries than the registry has live entities stand for every block.
TEST(PendingHitTestData, MoreBlocksThanLiveEntitiesStandForEveryBlock) {
  PendingHitTestData pending;
  for (std::uint32_t version = 0; version < 20 && !pending.everyBlock(); ++version) {
    for (std::uint32_t i = 0; i < 10; ++i) pending.add(ecs::makeEntity(i, version));
    pending.compact(100);
  }
  EXPECT_TRUE(pending.everyBlock());
  EXPECT_TRUE(pending.blocks().empty());
  pending.clear();
  EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace qor::hittest
