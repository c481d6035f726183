// The tree of a document taken from state to state by its changed blocks
// is the one made from the whole document, and tells a document the whole
// tree check passes: seeded forests of blocks moved under others or to the
// top, destroyed with their children left under the gone id, made anew
// (also under an id that was gone) and left out of the document or taken
// into it again, now and then in a chain beyond the limit or a loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/serialize/block_budget.h"
#include "engine/serialize/written_tree.h"

namespace qor::serialize::testing {
namespace {

using ecs::Entity;

bool writes(const ecs::Registry& registry, Entity e) {
  return registry.allOf<designblocks::DesignBlockTag>(e) && !registry.allOf<designblocks::GeneratedDesignBlockTag>(e);
}

std::vector<Entity> writtenOf(const ecs::Registry& registry) {
  std::vector<Entity> written;
  if (const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>()) {
    for (const Entity e : blocks->packed()) {
      if (writes(registry, e)) written.push_back(e);
    }
  }
  return written;
}

struct Forest {
  std::mt19937 random;
  ecs::Registry registry;
  std::vector<Entity> alive;
  std::vector<Entity> gone;

  explicit Forest(unsigned seed) : random(seed) {
    for (int i = 0; i < 120; ++i) make(ecs::nullEntity);
  }
  Entity any() { return alive[random() % alive.size()]; }
  // The ancestors of a live block (none for a gone one or within a loop).
  std::optional<std::size_t> depthOf(Entity block) const {
    if (!registry.valid(block)) return std::nullopt;
    std::size_t steps = 0;
    for (const auto* parent = registry.tryGet<scene::Parent>(block); parent != nullptr && registry.valid(parent->value);
         parent = registry.tryGet<scene::Parent>(parent->value)) {
      if (++steps > alive.size()) return std::nullopt;
    }
    return steps;
  }
  // Under a live block (`deep`: one of the last made, whose chains are the
  // longest), under a gone one, or at the top.
  void place(Entity block, bool deep = false) {
    const unsigned roll = random() % 10;
    if (roll == 0) {
      registry.remove<scene::Parent>(block);
    } else if (roll == 1 && !gone.empty()) {
      registry.emplaceOrReplace<scene::Parent>(block, scene::Parent{gone[random() % gone.size()]});
    } else {
      const Entity parent = deep ? alive[alive.size() - 1 - random() % std::min<std::size_t>(alive.size(), 8)] : any();
      if (parent != block) registry.emplaceOrReplace<scene::Parent>(block, scene::Parent{parent});
    }
  }
  Entity make(Entity hint) {
    const Entity e = registry.create(hint);
    registry.emplace<designblocks::DesignBlockTag>(e);
    if (random() % 8 == 0) registry.emplace<designblocks::GeneratedDesignBlockTag>(e);
    if (!alive.empty()) place(e, random() % 16 == 0);
    alive.push_back(e);
    return e;
  }
  // One change of one block, which is returned.
  Entity change() {
    const unsigned roll = random() % 12;
    if (roll < 3) {
      const Entity block = any();
      place(block, roll == 0);
      return block;
    }
    if (roll < 5) {
      // Under another block as deep as its parent, as a block moves from
      // page to page.
      const Entity block = any();
      const auto* parent = registry.tryGet<scene::Parent>(block);
      const std::optional<std::size_t> depth = parent != nullptr ? depthOf(parent->value) : std::nullopt;
      for (int tries = 0; depth && tries < 20; ++tries) {
        const Entity other = any();
        if (other != block && depthOf(other) == depth) {
          registry.replace<scene::Parent>(block, scene::Parent{other});
          break;
        }
      }
      return block;
    }
    if (roll < 7 && alive.size() > 20) {
      const std::size_t at = random() % alive.size();
      const Entity block = alive[at];
      registry.destroy(block);
      alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(at));
      gone.push_back(block);
      return block;
    }
    if (roll < 9) {
      // Now and then a gone block comes back under its own id.
      Entity hint = ecs::nullEntity;
      if (!gone.empty() && random() % 2 == 0) {
        const std::size_t at = random() % gone.size();
        hint = gone[at];
        gone.erase(gone.begin() + static_cast<std::ptrdiff_t>(at));
      }
      return make(hint);
    }
    const Entity block = any();
    if (registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) {
      registry.remove<designblocks::GeneratedDesignBlockTag>(block);
    } else {
      registry.emplace<designblocks::GeneratedDesignBlockTag>(block);
    }
    return block;
  }
};

TEST(WrittenTreeTest, SeededChangesTellTheTreeMadeFromTheWholeDocument) {
  std::size_t told = 0;
  std::size_t rounds = 0;
  for (const unsigned seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u}) {
    Forest forest(seed);
    ecs::Registry& registry = forest.registry;
    const std::size_t most = 12 + seed % 4;
    settings::QORSettings settings;
    settings.documents.maxHierarchyDepth = static_cast<int>(most);
    const auto isWritten = [&](Entity e) { return writes(registry, e); };
    WrittenTree tree;
    tree.make(registry, writtenOf(registry), most);
    for (int round = 0; round < 300; ++round, ++rounds) {
      std::vector<Entity> changed;
      for (unsigned n = 1 + forest.random() % 3; n > 0; --n) changed.push_back(forest.change());
      std::sort(changed.begin(), changed.end());
      changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
      const std::vector<Entity> written = writtenOf(registry);
      std::vector<Entity> held;
      if (tree.change(registry, changed, most, isWritten, held)) {
        ++told;
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", round " << round);
        EXPECT_TRUE(tree.tells(registry, written, most));
        EXPECT_EQ(tree.count(), written.size());
        EXPECT_FALSE(checkWrittenBlocks(settings, registry, written));
        std::vector<Entity> expected;
        std::copy_if(changed.begin(), changed.end(), std::back_inserter(expected),
                     [&](Entity e) { return registry.valid(e) && writes(registry, e); });
        EXPECT_EQ(held, expected);
      } else if (tree.make(registry, written, most)) {
        EXPECT_FALSE(checkWrittenBlocks(settings, registry, written)) << "seed " << seed << ", round " << round;
        EXPECT_TRUE(tree.tells(registry, written, most));
      }
    }
  }
  // Most changes leave the blocks under them where they stood.
  EXPECT_GT(told, rounds / 3);
}

// A tree beyond the limit, or one a change takes beyond it, tells nothing.
TEST(WrittenTreeTest, AChainBeyondTheLimitIsNotTold) {
  ecs::Registry registry;
  std::vector<Entity> chain;
  for (int i = 0; i < 5; ++i) {
    chain.push_back(registry.create());
    registry.emplace<designblocks::DesignBlockTag>(chain.back());
    if (i > 0) registry.emplace<scene::Parent>(chain.back(), scene::Parent{chain[chain.size() - 2]});
  }
  const auto isWritten = [&](Entity e) { return writes(registry, e); };
  WrittenTree tree;
  EXPECT_FALSE(tree.make(registry, writtenOf(registry), 3));
  ASSERT_TRUE(tree.make(registry, writtenOf(registry), 4));
  const Entity top = registry.create();
  registry.emplace<designblocks::DesignBlockTag>(top);
  registry.emplace<scene::Parent>(chain.front(), scene::Parent{top});
  std::vector<Entity> changed = {chain.front(), top};
  std::sort(changed.begin(), changed.end());
  std::vector<Entity> held;
  EXPECT_FALSE(tree.change(registry, changed, 4, isWritten, held));
  // Nor is a loop.
  registry.remove<scene::Parent>(chain.front());
  ASSERT_TRUE(tree.make(registry, writtenOf(registry), 4));
  registry.emplaceOrReplace<scene::Parent>(chain.front(), scene::Parent{chain.back()});
  const std::vector<Entity> looped = {chain.front()};
  EXPECT_FALSE(tree.change(registry, looped, 4, isWritten, held));
}

}  // namespace
}  // namespace qor::serialize::testing
