#include "engine/serialize/document_ids.h"

#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace qor::serialize {
namespace {

// Adds and looks up the same ids in both sets and expects the same answers
// all along. The ids come from a few ranges: runs from one (as documents
// number their blocks), ids with a version in their upper bits, the ends of
// the 32-bit range (the largest is the table's empty-slot marker) and ids
// that collide in the table's low bits.
TEST(DocumentIdsTest, AnswersAsAStandardSetDoes) {
  for (const std::uint32_t seed : {1u, 7u, 42u, 1234u, 65537u, 3000000019u}) {
    std::mt19937 random(seed);
    DocumentIds ids;
    std::unordered_set<std::uint32_t> reference;
    if (seed % 2 == 0) ids.reserve(random() % 2000);
    auto pick = [&]() -> std::uint32_t {
      switch (random() % 5) {
        case 0: return 1 + random() % 5000;
        case 1: return (random() % 4096) << 20 | (random() % 64);
        case 2: return 0xFFFFFFFFu - random() % 3;
        case 3: return (random() % 256) << 24;
        default: return static_cast<std::uint32_t>(random());
      }
    };
    for (int step = 0; step < 20000; ++step) {
      const std::uint32_t id = pick();
      if (random() % 3 == 0) {
        ASSERT_EQ(ids.contains(id), reference.contains(id)) << "seed " << seed << " step " << step << " id " << id;
      } else {
        ASSERT_EQ(ids.insert(id), reference.insert(id).second) << "seed " << seed << " step " << step << " id " << id;
      }
      ASSERT_EQ(ids.size(), reference.size()) << "seed " << seed << " step " << step;
    }
    for (const std::uint32_t id : reference) ASSERT_TRUE(ids.contains(id)) << "seed " << seed << " id " << id;

    DocumentIds other;
    other.swap(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(other.size(), reference.size());
    for (const std::uint32_t id : reference) ASSERT_TRUE(other.contains(id)) << "seed " << seed << " id " << id;
    EXPECT_FALSE(ids.contains(*reference.begin()));
  }
}

}  // namespace
}  // namespace qor::serialize
