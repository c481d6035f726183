#include "engine/ecs/entity_change_set.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qor::ecs {
namespace {

TEST(EntityChangeSetTest, ListsEachEntityOnceWithTheUnionOfItsFlags) {
  EntityChangeSet set;
  const Entity a = makeEntity(3, 0);
  const Entity b = makeEntity(70, 0);
  set.note(a, 1);
  set.note(b, 2);
  set.note(a, 4);
  set.note(nullEntity, 8);
  std::vector<EntityChange> out{{makeEntity(1, 0), 9}};
  set.take(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].block, a);
  EXPECT_EQ(out[0].flags, 5);
  EXPECT_EQ(out[1].block, b);
  EXPECT_EQ(out[1].flags, 2);
  EXPECT_TRUE(set.empty());
}

TEST(EntityChangeSetTest, StartsANewRecordAfterTakeAndAfterClear) {
  EntityChangeSet set;
  const Entity a = makeEntity(5, 0);
  std::vector<EntityChange> out;
  set.note(a, 1);
  set.take(out);
  // The entity's slot was released: a new note makes a fresh record, not a
  // write into the list handed over.
  set.note(a, 2);
  set.take(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].flags, 2);
  set.note(a, 1);
  set.clear();
  set.note(a, 4);
  set.take(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].flags, 4);
}

TEST(EntityChangeSetTest, ANewVersionOfAnIndexGetsARecordOfItsOwn) {
  EntityChangeSet set;
  const Entity old = makeEntity(9, 0);
  const Entity reused = makeEntity(9, 1);
  set.note(old, 1);
  set.note(reused, 2);
  set.note(reused, 4);
  std::vector<EntityChange> out;
  set.take(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].block, old);
  EXPECT_EQ(out[0].flags, 1);
  EXPECT_EQ(out[1].block, reused);
  EXPECT_EQ(out[1].flags, 6);
}

// A forgotten record is not handed over, the others keep their order, and
// only the version recorded is forgotten: a later note records it anew.
TEST(EntityChangeSetTest, AForgottenEntityIsNotHandedOver) {
  EntityChangeSet set;
  const Entity a = makeEntity(3, 0);
  const Entity b = makeEntity(4, 2);
  const Entity c = makeEntity(70, 0);
  set.note(a, 1);
  set.note(b, 2);
  set.note(c, 4);
  set.forget(b);
  set.forget(makeEntity(3, 1));
  set.forget(makeEntity(500, 0));
  set.forget(nullEntity);
  std::vector<EntityChange> out;
  set.take(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].block, a);
  EXPECT_EQ(out[0].flags, 1);
  EXPECT_EQ(out[1].block, c);
  set.note(b, 8);
  set.forget(a);
  set.take(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].block, b);
  EXPECT_EQ(out[0].flags, 8);
  set.note(a, 1);
  set.forget(a);
  EXPECT_EQ(set.flagsOf(a), 0);
  set.note(a, 2);
  set.take(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].flags, 2);
}

// Seeded notes, forgets and takes, many of them forgetting most of what was
// noted (so that the forgotten records close up again and again), held to
// a plain list of records: the same records in the same order, the same
// flags asked for on the way.
TEST(EntityChangeSetTest, SeededNotesAndForgetsMatchAPlainList) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    EntityChangeSet set;
    std::vector<EntityChange> plain;
    const auto find = [&](Entity e) {
      return std::find_if(plain.begin(), plain.end(), [e](const EntityChange& c) { return c.block == e; });
    };
    const std::uint32_t indexes = 20 + random() % 400;
    for (int step = 0; step < 3000; ++step) {
      const unsigned choice = random() % 100;
      // Most forgets name a recorded entity.
      const bool recorded = choice >= 45 && choice < 99 && !plain.empty() && random() % 3 != 0;
      const Entity e = recorded ? plain[random() % plain.size()].block : makeEntity(random() % indexes, 0);
      if (choice < 45) {
        const auto flags = static_cast<std::uint8_t>(1u << (random() % 8));
        set.note(e, flags);
        if (const auto at = find(e); at != plain.end()) {
          at->flags |= flags;
        } else {
          plain.push_back({e, flags});
        }
      } else if (choice < 99) {
        set.forget(e);
        if (const auto at = find(e); at != plain.end()) plain.erase(at);
      } else {
        std::vector<EntityChange> out;
        set.take(out);
        ASSERT_EQ(out.size(), plain.size()) << "step " << step;
        for (std::size_t i = 0; i < out.size(); ++i) {
          EXPECT_EQ(out[i].block, plain[i].block) << "step " << step;
          EXPECT_EQ(out[i].flags, plain[i].flags) << "step " << step;
        }
        plain.clear();
      }
      const auto at = find(e);
      ASSERT_EQ(set.flagsOf(e), at != plain.end() ? at->flags : 0) << "step " << step;
      ASSERT_EQ(set.empty(), plain.empty()) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace qor::ecs
