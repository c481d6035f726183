#include "engine/events/collected_blocks.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace qor::events {
namespace {

using ecs::Entity;

// The same adds, removals and look-ups on both sets give the same answers
// and the same ascending contents, whatever order the blocks come in: runs
// going up (a load), runs going down (a scene torn down from its last
// block), repeats of the last block and blocks at random.
TEST(CollectedBlocksTest, HoldsWhatAStandardSetHolds) {
  for (const std::uint32_t seed : {1u, 5u, 99u, 4242u, 777777u}) {
    std::mt19937 random(seed);
    CollectedBlocks blocks;
    std::set<Entity> reference;
    std::uint32_t next = random() % 100;
    for (int step = 0; step < 5000; ++step) {
      Entity e{};
      switch (random() % 4) {
        case 0: e = Entity{next++}; break;
        case 1: e = Entity{next > 0 ? --next : 0}; break;
        case 2: e = reference.empty() ? Entity{0} : *reference.rbegin(); break;
        default: e = Entity{static_cast<std::uint32_t>(random() % 400)}; break;
      }
      const auto op = random() % 10;
      if (op < 6) {
        blocks.insert(e);
        reference.insert(e);
      } else if (op < 8) {
        blocks.erase(e);
        reference.erase(e);
      } else {
        ASSERT_EQ(blocks.contains(e), reference.contains(e)) << "seed " << seed << " step " << step;
      }
      ASSERT_EQ(blocks.empty(), reference.empty()) << "seed " << seed << " step " << step;
      if (step % 97 == 0) {
        ASSERT_EQ(std::vector<Entity>(blocks.begin(), blocks.end()),
                  std::vector<Entity>(reference.begin(), reference.end()))
            << "seed " << seed << " step " << step;
      }
    }
    EXPECT_EQ(blocks.size(), reference.size()) << "seed " << seed;
    EXPECT_EQ(std::vector<Entity>(blocks.begin(), blocks.end()), std::vector<Entity>(reference.begin(), reference.end()))
        << "seed " << seed;
  }
}

// Blocks told in runs, each rising or falling with repeats and each from
// anywhere (a load tells its blocks in its document's order, once for each
// kind of change), read back as a standard set holds them, with reads and
// removals between the runs: from a single run to more runs than are merged.
TEST(CollectedBlocksTest, BlocksToldInRunsReadAsASetHoldsThem) {
  for (const int runs : {1, 2, 3, 4, 7, 15, 16, 17, 40}) {
    for (const std::uint32_t seed : {8u, 64u, 1000u}) {
      std::mt19937 random(seed + static_cast<std::uint32_t>(runs));
      CollectedBlocks blocks;
      std::set<Entity> reference;
      for (int run = 0; run < runs; ++run) {
        const bool falling = random() % 2 == 0;
        const auto length = static_cast<std::int64_t>(random() % 700);
        auto value = static_cast<std::int64_t>(random() % 3000);
        for (std::int64_t i = 0; i < length; ++i) {
          const Entity e{static_cast<std::uint32_t>(value)};
          blocks.insert(e);
          reference.insert(e);
          // Some blocks are told twice over, some steps skip ids.
          if (random() % 5 != 0) value += (falling ? -1 : 1) * static_cast<std::int64_t>(random() % 3);
          value = std::max<std::int64_t>(value, 0);
        }
        switch (random() % 4) {
          case 0: {
            const Entity e{static_cast<std::uint32_t>(random() % 3000)};
            ASSERT_EQ(blocks.contains(e), reference.contains(e)) << "runs " << runs << " seed " << seed;
            break;
          }
          case 1: {
            const Entity e{static_cast<std::uint32_t>(random() % 3000)};
            blocks.erase(e);
            reference.erase(e);
            break;
          }
          default: break;
        }
      }
      EXPECT_EQ(blocks.size(), reference.size()) << "runs " << runs << " seed " << seed;
      EXPECT_EQ(std::vector<Entity>(blocks.begin(), blocks.end()),
                std::vector<Entity>(reference.begin(), reference.end()))
          << "runs " << runs << " seed " << seed;
    }
  }
}

// A long array with removals between the adds (a load removes each block it
// generates while it collects every block): blocks
// removed and told again, removed twice, removed before they were ever
// told, with reads now and then, hold what a standard set holds.
TEST(CollectedBlocksTest, RemovalsFromALongArrayBetweenAdds) {
  for (const std::uint32_t seed : {2u, 13u, 2027u, 90001u}) {
    std::mt19937 random(seed);
    CollectedBlocks blocks;
    std::set<Entity> reference;
    for (int round = 0; round < 6; ++round) {
      const bool falling = random() % 2 == 0;
      const std::uint32_t length = 1000 + random() % 5000;
      for (std::uint32_t i = 0; i < length; ++i) {
        const Entity e{falling ? length - i : (random() % 4 == 0 ? static_cast<std::uint32_t>(random() % 8000) : i)};
        blocks.insert(e);
        reference.insert(e);
        const auto op = random() % 16;
        if (op < 3) {
          const Entity gone{random() % 4 == 0 ? e : Entity{static_cast<std::uint32_t>(random() % 8000)}};
          blocks.erase(gone);
          reference.erase(gone);
        } else if (op == 3) {
          blocks.erase(e);
          reference.erase(e);
          blocks.insert(e);
          reference.insert(e);
        } else if (op == 4 && random() % 64 == 0) {
          const Entity asked{static_cast<std::uint32_t>(random() % 8000)};
          ASSERT_EQ(blocks.contains(asked), reference.contains(asked)) << "seed " << seed << " round " << round;
        }
      }
      ASSERT_EQ(blocks.empty(), reference.empty()) << "seed " << seed << " round " << round;
      if (round % 2 == 1) {
        ASSERT_EQ(std::vector<Entity>(blocks.begin(), blocks.end()),
                  std::vector<Entity>(reference.begin(), reference.end()))
            << "seed " << seed << " round " << round;
      }
    }
    for (const Entity e : std::vector<Entity>(reference.begin(), reference.end())) {
      blocks.erase(e);
      reference.erase(e);
    }
    EXPECT_TRUE(blocks.empty()) << "seed " << seed;
    EXPECT_EQ(blocks.size(), 0u) << "seed " << seed;
  }
}

// The blocks of a scene told again and again with no read between (scenes
// loaded one after another before an update: each load tells every block it
// destroys and every block it makes, under the ids of its document) hold at
// most about twice their number, and still the blocks a standard set holds.
// A block taken back as the newest entry of a long array after a removal
// was noted: a block told after both stays, also where it lands where the
// dropped entry stood.
TEST(CollectedBlocksTest, TheNewestTakenBackAfterANotedRemoval) {
  CollectedBlocks blocks;
  for (std::uint32_t i = 0; i < 2000; ++i) blocks.insert(Entity{i});
  blocks.insert(Entity{4000});
  blocks.erase(Entity{5000});
  blocks.eraseNewest(Entity{4000});
  blocks.insert(Entity{5000});
  EXPECT_TRUE(blocks.contains(Entity{5000}));
  EXPECT_FALSE(blocks.contains(Entity{4000}));
  EXPECT_EQ(blocks.size(), 2001u);
}

TEST(CollectedBlocksTest, BlocksToldAgainWithoutARead) {
  constexpr std::uint32_t kBlocks = 3000;
  for (const std::uint32_t seed : {3u, 31u, 2024u}) {
    std::mt19937 random(seed);
    CollectedBlocks blocks;
    std::set<Entity> reference;
    std::size_t most = 0;
    for (int load = 0; load < 40; ++load) {
      // Mostly in ascending order, some blocks out of it.
      for (std::uint32_t i = 0; i < kBlocks; ++i) {
        const Entity e{random() % 8 == 0 ? static_cast<std::uint32_t>(random() % kBlocks) : i};
        blocks.insert(e);
        reference.insert(e);
        most = std::max(most, blocks.heldEntries());
      }
    }
    EXPECT_LE(most, 2 * kBlocks + 1) << "seed " << seed;
    EXPECT_EQ(std::vector<Entity>(blocks.begin(), blocks.end()), std::vector<Entity>(reference.begin(), reference.end()))
        << "seed " << seed;
  }
}

}  // namespace
}  // namespace qor::events
