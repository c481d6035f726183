/*
 * Checks how Cache numbers its entries: a successful add or a get that hits gives the entry the
 * counter's value and then raises the counter by one. The entry with the smallest stamp is the
 * least recently used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/utils/cache.h"

namespace qor::utils {
namespace {

TEST(CacheTest, StampsRecordRecencyAndTheFirstValueStays) {
  Cache<int> cache;
  EXPECT_EQ(cache.counter(), -1);
  EXPECT_TRUE(cache.add("a", std::make_shared<int>(1)));
  EXPECT_TRUE(cache.add("b", nullptr));  // null values are entries too
  EXPECT_EQ(cache.stampOf("a"), -1);
  EXPECT_EQ(cache.stampOf("b"), 0);

  // A refused add takes no stamp, so the get below still receives 1.
  EXPECT_FALSE(cache.add("a", std::make_shared<int>(2)));
  EXPECT_EQ(**cache.get("a"), 1);
  EXPECT_EQ(cache.stampOf("a"), 1);  // the get stamped it
  EXPECT_FALSE(cache.get("missing").has_value());
  EXPECT_EQ(cache.counter(), 2);  // a miss stamps nothing

  const auto b = cache.get("b");
  // The outer optional tells whether the key exists; the pointer inside may still be null.
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, nullptr);

  EXPECT_EQ(**cache.remove("a"), 1);
  EXPECT_FALSE(cache.remove("a").has_value());
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.counter(), 3);  // clearing keeps counting
  EXPECT_TRUE(cache.add("a", nullptr));
  EXPECT_EQ(cache.stampOf("a"), 3);
}

TEST(CacheTest, TheLeastRecentlyUsedEntryHasTheSmallestStamp) {
  Cache<int> cache;
  EXPECT_FALSE(cache.leastRecentlyUsed().has_value());
  cache.add("a", nullptr);
  cache.add("b", nullptr);
  cache.add("c", nullptr);
  EXPECT_EQ(cache.leastRecentlyUsed(), "a");
  // The stamps were -1, 0 and 1; this get raises "a" to 2, leaving "b" lowest.
  cache.get("a");
  EXPECT_EQ(cache.leastRecentlyUsed(), "b");
  cache.remove("b");
  EXPECT_EQ(cache.leastRecentlyUsed(), "c");
  cache.clear();
  EXPECT_FALSE(cache.leastRecentlyUsed().has_value());
}

}  // namespace
}  // namespace qor::utils
