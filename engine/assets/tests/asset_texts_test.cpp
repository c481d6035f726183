// An asset's texts by key against the hash maps of the same history: the
// same entries in the same order with the same bucket count, after any
// further insertion too.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/assets/asset_texts.h"

namespace qor::assets {
namespace {

using Texts = std::unordered_map<std::string, std::string>;
using Lists = std::unordered_map<std::string, std::vector<std::string>>;

// Short keys of few letters, so that many share a bucket.
std::string randomKey(std::mt19937& random) {
  std::string key;
  for (unsigned length = random() % 5; length > 0; --length) key += static_cast<char>('a' + random() % 4);
  return key;
}

template <typename Map>
std::vector<std::pair<std::string, std::string>> orderOf(const Map& map) {
  std::vector<std::pair<std::string, std::string>> order;
  for (const auto& [key, value] : map) order.emplace_back(std::string(key), std::string(value));
  return order;
}

template <typename Map>
std::vector<std::pair<std::string, std::vector<std::string>>> listOrderOf(const Map& map) {
  std::vector<std::pair<std::string, std::vector<std::string>>> order;
  for (const auto& [key, value] : map) order.emplace_back(std::string(key), std::vector<std::string>(value));
  return order;
}

TEST(AssetTexts, KeepTheOrderAndBucketsOfTheirHashMap) {
  std::mt19937 random(1051);
  for (int round = 0; round < 1000; ++round) {
    const unsigned size = random() % 40;
    // Filled one by one, after room for some, or made of a list.
    Texts hashed;
    if (round % 3 == 1) hashed.reserve(random() % 50);
    for (unsigned i = 0; i < size; ++i) hashed[randomKey(random)] = std::to_string(i);
    if (round % 3 == 2) hashed = Texts{{randomKey(random), "x"}, {randomKey(random), "y"}, {randomKey(random), "z"}};

    AssetTextMap packed = hashed;
    ASSERT_EQ(orderOf(packed), orderOf(hashed)) << "round " << round;
    ASSERT_EQ(packed.bucket_count(), hashed.bucket_count()) << "round " << round;
    const Texts back = packed;
    ASSERT_EQ(orderOf(back), orderOf(hashed)) << "round " << round;
    ASSERT_EQ(back.bucket_count(), hashed.bucket_count()) << "round " << round;

    // Both grow alike.
    for (int more = 0; more < 3; ++more) {
      const std::string key = randomKey(random);
      hashed[key] = "later";
      packed.set(key, "later");
    }
    ASSERT_EQ(orderOf(packed), orderOf(hashed)) << "round " << round;
    ASSERT_EQ(packed.bucket_count(), hashed.bucket_count()) << "round " << round;
    ASSERT_EQ(packed, AssetTextMap(hashed));
  }
}

TEST(AssetTexts, AssignmentsGiveWhatTheHashMapHolds) {
  std::mt19937 random(1052);
  for (int round = 0; round < 1000; ++round) {
    const unsigned size = random() % 30;
    const bool room = round % 2 == 0;
    std::vector<std::pair<std::string, std::string>> given;
    for (unsigned i = 0; i < size; ++i) given.emplace_back(randomKey(random), std::to_string(random() % 100));
    Texts hashed;
    Lists listed;
    if (room) {
      hashed.reserve(size);
      listed.reserve(size);
    }
    std::vector<AssetTextMap::Assignment> assignments;
    std::vector<AssetTextListMap::Assignment> appended;
    std::vector<std::string_view> texts;
    texts.reserve(given.size());
    for (const auto& [key, text] : given) {
      hashed[key] = text;  // a later text of a key replaces the earlier
      listed[key].push_back(text);  // and is appended to the list
      assignments.emplace_back(key, text);
      texts.emplace_back(text);
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
      appended.emplace_back(given[i].first, std::span<const std::string_view>(texts).subspan(i, 1));
    }
    const std::optional<std::size_t> reserved = room ? std::optional<std::size_t>(size) : std::nullopt;
    const AssetTextMap packed = AssetTextMap::fromAssignments(assignments, reserved);
    ASSERT_EQ(orderOf(packed), orderOf(hashed)) << "round " << round;
    ASSERT_EQ(packed.bucket_count(), hashed.bucket_count()) << "round " << round;
    const AssetTextListMap lists = AssetTextListMap::fromAssignments(appended, reserved);
    ASSERT_EQ(listOrderOf(lists), listOrderOf(listed)) << "round " << round;
    ASSERT_EQ(lists.bucket_count(), listed.bucket_count()) << "round " << round;
    ASSERT_EQ(listOrderOf(lists.toHashMap()), listOrderOf(listed)) << "round " << round;

    // Keys that differ have one layout, which serves other texts under the
    // same keys as well.
    if (hashed.size() != given.size()) continue;
    const AssetTextMap::Layout layout = AssetTextMap::layoutOf(assignments, reserved);
    const AssetTextMap laidOut = AssetTextMap::fromLayout(assignments, layout);
    ASSERT_EQ(orderOf(laidOut), orderOf(packed)) << "round " << round;
    ASSERT_EQ(laidOut.bucket_count(), packed.bucket_count()) << "round " << round;
    ASSERT_EQ(laidOut.storedBytes(), packed.storedBytes()) << "round " << round;
    const AssetTextListMap listsLaidOut =
        AssetTextListMap::fromLayout(appended, AssetTextListMap::layoutOf(appended, reserved));
    ASSERT_EQ(listOrderOf(listsLaidOut), listOrderOf(listed)) << "round " << round;
    ASSERT_EQ(listsLaidOut.bucket_count(), listed.bucket_count()) << "round " << round;
    std::vector<AssetTextMap::Assignment> others = assignments;
    for (auto& assignment : others) assignment.second = assignment.second.empty() ? "other" : "";
    const AssetTextMap otherTexts = AssetTextMap::fromLayout(others, layout);
    const AssetTextMap otherParsed = AssetTextMap::fromAssignments(others, reserved);
    ASSERT_EQ(orderOf(otherTexts), orderOf(otherParsed)) << "round " << round;
    ASSERT_EQ(otherTexts.bucket_count(), otherParsed.bucket_count()) << "round " << round;
  }
}

TEST(AssetTexts, LookUpAndCompare) {
  const AssetTextMap texts = Texts{{"uri", "a.png"}, {"", "empty key"}, {"w", ""}};
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.at("uri"), "a.png");
  EXPECT_EQ(texts.at(""), "empty key");
  EXPECT_EQ(texts.find("w")->second, "");
  EXPECT_FALSE(texts.contains("u"));
  EXPECT_THROW((void)texts.at("x"), std::out_of_range);
  // Equal entries in another order (another history) are equal.
  Texts other;
  other.reserve(100);
  other.insert({{"w", ""}, {"uri", "a.png"}, {"", "empty key"}});
  EXPECT_EQ(texts, AssetTextMap(other));
  EXPECT_FALSE(texts == AssetTextMap(Texts{{"uri", "a.png"}, {"", "empty key"}, {"w", "-"}}));

  const AssetTextListMap lists = Lists{{"en", {"a", "b"}}, {"de", {}}};
  EXPECT_EQ(lists.at("en"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(lists.at("de").empty());
  EXPECT_FALSE(lists == AssetTextListMap(Lists{{"en", {"b", "a"}}, {"de", {}}}));

  // An empty map of a hash map that was given room keeps that room.
  Texts roomy;
  roomy.reserve(20);
  const AssetTextMap empty = roomy;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.bucket_count(), roomy.bucket_count());
  EXPECT_EQ(AssetTextMap().bucket_count(), Texts().bucket_count());
  // Long texts and many entries.
  Texts large;
  for (int i = 0; i < 2000; ++i) large[std::to_string(i)] = std::string(static_cast<std::size_t>(i % 300), 'x');
  const AssetTextMap packed = large;
  EXPECT_EQ(orderOf(packed), orderOf(large));
  EXPECT_EQ(packed.at("1999"), std::string(1999 % 300, 'x'));
}

}  // namespace
}  // namespace qor::assets
