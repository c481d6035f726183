// The index of assets by id against a hash map of ids to positions (kept
// as counts of the ids added before each), over seeded sequences of
// additions, removals, look-ups, reservations and rebuilds: ids that
// collide often (a small pool), lists that grow past several resizes and
// lose assets anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/asset_id_index.h"

namespace qor::assets {
namespace {

// The steps of a seeded sequence.
constexpr int kSteps = 4000;

struct IndexedList {
  std::vector<AssetDefinition> assets;
  AssetIdIndex index;
  // Each id held, by the number of its addition. Additions append and
  // removals keep the order of the rest, so an id's position is the count
  // of ids held that were added before it: a tree of counts (Fenwick's)
  // answers it in a few steps, where lowering every later position of a
  // map on each removal took most of the sequence's time.
  std::unordered_map<std::string, std::size_t> expected;  // id -> its addition
  std::vector<int> held = std::vector<int>(kSteps + 1, 0);
  std::size_t additions = 0;

  void count(std::size_t addition, int change) {
    for (std::size_t i = addition + 1; i < held.size(); i += i & (~i + 1)) held[i] += change;
  }
  // The count of ids held that were added before `addition`.
  std::size_t positionOf(std::size_t addition) const {
    int before = 0;
    for (std::size_t i = addition; i > 0; i -= i & (~i + 1)) before += held[i];
    return std::size_t(before);
  }

  // Through a look-up and add(), or through addNew() alone.
  void add(const std::string& id, bool checked) {
    AssetDefinition asset;
    asset.id = id;
    if (checked) {
      ASSERT_EQ(index.contains(id, assets), expected.contains(id)) << id;
      if (expected.contains(id)) return;
      assets.push_back(std::move(asset));
      index.add(assets.size() - 1, assets);
    } else {
      assets.push_back(std::move(asset));
      const bool added = index.addNew(assets.size() - 1, assets);
      ASSERT_EQ(added, !expected.contains(id)) << id;
      if (!added) {
        assets.pop_back();
        return;
      }
    }
    expected[id] = additions;
    count(additions++, 1);
    ASSERT_EQ(positionOf(expected[id]), assets.size() - 1) << id;
  }
  void remove(std::size_t position) {
    const std::string id = assets[position].id;
    index.remove(position, assets);
    // The assets hold nothing but their ids: the ids move one down, as an
    // erase of the asset would move them, without moving every other
    // (empty) member of each definition after it.
    for (std::size_t i = position; i + 1 < assets.size(); ++i) assets[i].id.swap(assets[i + 1].id);
    assets.pop_back();
    count(expected.at(id), -1);
    expected.erase(id);
  }
  void clear() {
    assets.clear();
    expected.clear();
    std::fill(held.begin(), held.end(), 0);
    additions = 0;
    index.clear();
  }
  void check(const std::string& probe) const {
    ASSERT_EQ(index.size(), expected.size());
    const auto found = expected.find(probe);
    const auto position = found == expected.end() ? std::nullopt : std::optional(positionOf(found->second));
    EXPECT_EQ(index.find(probe, assets), position) << probe;
  }
};

TEST(AssetIdIndex, AgreesWithAMapOfPositions) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    IndexedList list;
    // Few seeds draw from a pool small enough that ids repeat often.
    const unsigned pool = seed % 3 == 0 ? 40 : 3000;
    const auto anyId = [&] { return "asset-" + std::to_string(random() % pool); };
    for (int step = 0; step < kSteps; ++step) {
      const unsigned what = random() % 100;
      if (what < 60) {
        list.add(anyId(), what % 2 == 0);
      } else if (what < 80 && !list.assets.empty()) {
        list.remove(random() % list.assets.size());
      } else if (what < 82) {
        list.index.reserve(list.assets.size() + random() % 5000, list.assets);
      } else if (what < 83) {
        list.index.rebuild(list.assets);
      } else if (what < 84 && seed % 4 == 0) {
        list.clear();
      }
      list.check(anyId());
      if (!list.assets.empty()) list.check(list.assets[random() % list.assets.size()].id);
      if (::testing::Test::HasFailure()) return;
    }
    for (std::size_t i = 0; i < list.assets.size(); ++i) EXPECT_EQ(list.index.find(list.assets[i].id, list.assets), i);
  }
}

TEST(AssetIdIndex, TellsApartIdsThatDifferInTheirLastByteOrLength) {
  std::vector<AssetDefinition> assets(4);
  assets[0].id = "a";
  assets[1].id = "a ";
  assets[2].id = "";
  assets[3].id = std::string("a\0", 2);
  AssetIdIndex index;
  for (std::size_t i = 0; i < assets.size(); ++i) index.add(i, assets);
  for (std::size_t i = 0; i < assets.size(); ++i) EXPECT_EQ(index.find(assets[i].id, assets), i);
  EXPECT_FALSE(index.contains("b", assets));
  index.remove(0, assets);
  assets.erase(assets.begin());
  EXPECT_FALSE(index.contains("a", assets));
  EXPECT_EQ(index.find("", assets), 1u);
}

}  // namespace
}  // namespace qor::assets
