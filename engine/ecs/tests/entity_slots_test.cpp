#include "engine/ecs/entity_slots.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qor::ecs {
namespace {

// Seeded writes at indexes near and far (a page's first and last slot,
// pages far apart), now and then every slot reset, held to a map of what
// was written: before each reset and at the end, every index read (those
// written, their neighbours, each page's ends, indexes at random, some past
// every page made) holds what was written last or the empty value, find
// gives null where no page holds it, and forEach visits what was written
// in the order of the indexes.
TEST(EntitySlotsTest, ReadsWhatWasWrittenAsAMapOfIndexesDoes) {
  constexpr std::uint32_t kPage = EntitySlots<std::int32_t>::kPageSize;
  constexpr std::uint32_t kPages = 12;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    EntitySlots<std::int32_t> slots(-1);
    std::map<std::uint32_t, std::int32_t> written;
    std::set<std::uint32_t> pagesMade;
    const auto check = [&] {
      std::set<std::uint32_t> read;
      for (const auto& [index, v] : written) read.insert({index, index + 1, index > 0 ? index - 1 : 0});
      for (std::uint32_t page = 0; page < kPages + 2; ++page) read.insert({page * kPage, page * kPage + kPage - 1});
      for (int i = 0; i < 200; ++i) read.insert(static_cast<std::uint32_t>(random() % ((kPages + 2) * kPage)));
      for (const std::uint32_t index : read) {
        const std::int32_t* slot = std::as_const(slots).find(index);
        ASSERT_EQ(slot != nullptr, pagesMade.contains(index / kPage)) << index;
        if (slot == nullptr) continue;
        const auto at = written.find(index);
        ASSERT_EQ(*slot, at != written.end() ? at->second : -1) << index;
      }
      std::vector<std::int32_t> visited;
      slots.forEach([&](std::int32_t& v) {
        if (v != -1) visited.push_back(v);
      });
      std::vector<std::int32_t> expected;
      for (const auto& [index, v] : written) expected.push_back(v);
      ASSERT_EQ(visited, expected);
    };
    for (int step = 0; step < 300; ++step) {
      const std::uint32_t page = random() % kPages;
      const std::uint32_t offset = random() % 3 == 0 ? (random() % 2) * (kPage - 1) : random() % kPage;
      const std::uint32_t index = page * kPage + offset;
      const auto value = static_cast<std::int32_t>(random() % 1000);
      slots.at(index) = value;
      written[index] = value;
      pagesMade.insert(page);
      if (random() % 50 == 0) {
        check();
        slots.reset();
        written.clear();
      }
    }
    check();
  }
}

// A slot stays where it is while slots of higher indexes are made (a
// reference into it survives); slots of a type that cannot be copied are
// made empty too.
TEST(EntitySlotsTest, ASlotStaysWhereItIsAsHigherOnesAreMade) {
  EntitySlots<std::unique_ptr<int>> slots;
  slots.at(5) = std::make_unique<int>(7);
  std::unique_ptr<int>* first = &slots.at(5);
  for (std::uint32_t index = 1; index < 2'000'000; index *= 3) slots.at(index + 100);
  EXPECT_EQ(&slots.at(5), first);
  ASSERT_NE(*first, nullptr);
  EXPECT_EQ(**first, 7);
  EXPECT_EQ(slots.at(1'000'000 + 1), nullptr);
}

}  // namespace
}  // namespace qor::ecs
