#include "engine/serialize/blocks_by_id.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace qor::serialize {
namespace {

// Adds, replaces and looks up the same ids in the table and in a standard
// map and expects the same answers all along, and the walk to list the ids in
// the order they were first added. The ids come from runs from one (as
// documents number their blocks), ids with a version in their upper bits,
// the ends of the 32-bit range and ids that share their low bits.
TEST(BlocksByIdTest, AnswersAsAStandardMapDoesAndWalksInTheOrderOfAdding) {
  for (const std::uint32_t seed : {1u, 7u, 42u, 1234u, 65537u, 3000000019u}) {
    std::mt19937 random(seed);
    BlocksById table;
    std::unordered_map<std::uint32_t, ecs::Entity> reference;
    std::vector<std::uint32_t> firstAdded;
    if (seed % 2 == 0) table.reserve(random() % 2000);
    auto pick = [&]() -> std::uint32_t {
      switch (random() % 5) {
        case 0: return random() % 5000;
        case 1: return (random() % 4096) << 20 | (random() % 64);
        case 2: return 0xFFFFFFFFu - random() % 3;
        case 3: return (random() % 256) << 24;
        default: return static_cast<std::uint32_t>(random());
      }
    };
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t id = pick();
      const ecs::Entity block{static_cast<std::uint32_t>(random() % 0xFFFFFu)};
      const bool known = reference.contains(id);
      switch (random() % 4) {
        case 0: {
          const auto it = reference.find(id);
          ASSERT_EQ(table.find(id), it == reference.end() ? ecs::nullEntity : it->second)
              << "seed " << seed << " step " << step << " id " << id;
          ASSERT_EQ(table.contains(id), known);
          if (known) {
            ASSERT_EQ(table.at(id), it->second);
          } else {
            ASSERT_THROW(table.at(id), std::out_of_range);
          }
          break;
        }
        case 1:
          table.assign(id, block);
          reference[id] = block;
          if (!known) firstAdded.push_back(id);
          break;
        default:
          ASSERT_EQ(table.emplace(id, block), reference.emplace(id, block).second)
              << "seed " << seed << " step " << step << " id " << id;
          if (!known) firstAdded.push_back(id);
          break;
      }
      ASSERT_EQ(table.size(), reference.size()) << "seed " << seed << " step " << step;
    }
    std::vector<std::uint32_t> walked;
    for (const auto& [id, block] : table) {
      walked.push_back(id);
      ASSERT_EQ(block, reference.at(id));
    }
    EXPECT_EQ(walked, firstAdded) << "seed " << seed;
  }
}

// A document numbers its blocks in runs, which fill runs of slots: finding
// any id, held or not (an empty reference is the id 0xFFFFFFFF), reads a few
// slots however long the run, where it used to read on to the run's end.
TEST(BlocksByIdTest, FindingAnyIdReadsAFewSlotsBesideALongRunOfHeldIds) {
  struct Case {
    const char* name;
    bool descending;
    std::uint32_t versioned;  // ids of a version above the run, held too
  };
  constexpr std::uint32_t kRun = 60000;
  for (const Case& c : {Case{"ascending", false, 0}, Case{"descending", true, 0},
                        Case{"with versioned ids", false, 5000}}) {
    BlocksById table;
    if (c.descending) table.reserve(kRun);
    std::vector<std::uint32_t> held;
    for (std::uint32_t i = 0; i < kRun; ++i) held.push_back(c.descending ? kRun - 1 - i : i);
    for (std::uint32_t i = 0; i < c.versioned; ++i) held.push_back((1u + i % 7) << 20 | (i * 11u) % kRun);
    for (const std::uint32_t id : held) ASSERT_TRUE(table.emplace(id, ecs::Entity{id & 0xFFFFFu})) << c.name;
    std::mt19937 random(17);
    std::vector<std::uint32_t> absent = {0xFFFFFFFFu, 0xFFFFFFFEu};
    for (std::uint32_t i = 0; i < 2000; ++i) {
      absent.push_back(kRun + i);
      absent.push_back(9u << 20 | random() % kRun);
      absent.push_back(static_cast<std::uint32_t>(random()) | 0x80000000u);
    }
    std::size_t most = 0;
    std::size_t total = 0;
    for (const std::uint32_t id : absent) {
      ASSERT_FALSE(table.contains(id)) << c.name << " " << id;
      most = std::max(most, table.slotsReadFor(id));
      total += table.slotsReadFor(id);
    }
    for (const std::uint32_t id : held) most = std::max(most, table.slotsReadFor(id));
    EXPECT_LE(most, 32u) << c.name;
    EXPECT_LE(total, 3 * absent.size()) << c.name;
  }
}

TEST(BlocksByIdTest, AnEmptyTableHoldsNothing) {
  const BlocksById table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.find(0), ecs::nullEntity);
  EXPECT_FALSE(table.contains(0xFFFFFFFFu));
  EXPECT_THROW(table.at(5), std::out_of_range);
  EXPECT_EQ(table.begin(), table.end());
}

}  // namespace
}  // namespace qor::serialize
