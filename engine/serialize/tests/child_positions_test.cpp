// A block's place among its parent's children, searched for the first block
// asked of a parent and looked up in the numbered children after: seeded
// hierarchies (children listed twice, children whose parent does not list
// them, parents gone) asked in random order, several times each, answer as a
// search of the parent's list does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"
#include "engine/serialize/child_positions.h"

namespace qor::serialize {
namespace {

std::int32_t searched(const ecs::Registry& registry, ecs::Entity block) {
  const auto* parent = registry.tryGet<scene::Parent>(block);
  if (parent == nullptr || !registry.valid(parent->value)) return -1;
  const auto* children = registry.tryGet<scene::Children>(parent->value);
  if (children == nullptr) return -1;
  const auto at = std::find(children->value.begin(), children->value.end(), block);
  return at == children->value.end() ? -1 : static_cast<std::int32_t>(at - children->value.begin());
}

class ChildPositionsTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ChildPositionsTest, EveryAnswerIsTheFirstPlaceItsParentListsTheBlockAt) {
  std::mt19937 random(GetParam());
  ecs::Registry registry;
  std::vector<ecs::Entity> parents(4);
  for (ecs::Entity& parent : parents) parent = registry.create();
  std::vector<ecs::Entity> blocks(40);
  for (ecs::Entity& block : blocks) {
    block = registry.create();
    const ecs::Entity parent = parents[random() % parents.size()];
    registry.emplace<scene::Parent>(block, scene::Parent{parent});
    // Most are listed by their parent, some twice, some not at all.
    const unsigned listed = random() % 6;
    for (unsigned i = 0; i < (listed == 0 ? 0u : listed == 1 ? 2u : 1u); ++i) {
      registry.getOrEmplace<scene::Children>(parent).value.push_back(block);
    }
  }
  // A parent gone, and one without a list.
  registry.destroy(parents[0]);
  registry.remove<scene::Children>(parents[1]);
  for (ecs::Entity& parent : parents) {
    if (auto* children = registry.valid(parent) ? registry.tryGet<scene::Children>(parent) : nullptr) {
      std::shuffle(children->value.begin(), children->value.end(), random);
    }
  }
  ChildPositions positions;
  for (int ask = 0; ask < 120; ++ask) {
    const ecs::Entity block = blocks[random() % blocks.size()];
    ASSERT_EQ(positions.of(registry, block), searched(registry, block)) << "seed " << GetParam() << ", ask " << ask;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChildPositionsTest, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace qor::serialize
