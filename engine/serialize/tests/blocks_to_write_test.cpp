// The blocks a scene document holds, told from the storages that leave
// blocks out, are those that each block tells from its own components
// (isBlockToWrite), in the order of the design blocks from the one held
// last: seeded registries of generated blocks, page titles, other scenes,
// render blocks and blocks naming one scene or another, or none.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/serialize/scene_document_writing.h"

namespace qor::editor::sceneio::testing {
namespace {

TEST(BlocksToWriteTest, SeededScenesWriteTheBlocksEachTellsItWrites) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    ecs::Registry registry;
    const Entity scene = registry.create();
    const Entity otherScene = registry.create();
    std::vector<Entity> made;
    for (int i = 0; i < 400; ++i) {
      const Entity e = registry.create();
      made.push_back(e);
      // Entities that are no design blocks hold the same components.
      if (random() % 8 != 0) registry.emplace<designblocks::DesignBlockTag>(e);
      if (random() % 6 == 0) registry.emplace<designblocks::GeneratedDesignBlockTag>(e);
      if (random() % 3 == 0) {
        registry.emplace<designblocks::DesignBlockKind>(e, designblocks::DesignBlockKind{random() % 4 ? "shape" : "pageTitle"});
      }
      if (random() % 10 == 0) registry.emplace<scene::SceneTag>(e);
      if (random() % 7 == 0) registry.emplace<designblocks::RenderBlockTag>(e);
      const unsigned ref = random() % 4;
      if (ref != 0) registry.emplace<scene::SceneRef>(e, scene::SceneRef{ref == 1 ? otherScene : scene});
    }
    // Some go, and their places are taken: ids of another version too.
    for (int i = 0; i < 60; ++i) {
      const std::size_t at = random() % made.size();
      registry.destroy(made[at]);
      made[at] = registry.create();
      registry.emplace<designblocks::DesignBlockTag>(made[at]);
      if (random() % 2 == 0) registry.emplace<scene::SceneRef>(made[at], scene::SceneRef{otherScene});
    }
    registry.emplace<designblocks::DesignBlockTag>(scene);
    registry.emplace<scene::SceneTag>(scene);
    registry.emplace<scene::SceneRef>(scene, scene::SceneRef{otherScene});
    for (const Entity named : {scene, otherScene, made[made.size() / 2]}) {
      std::vector<Entity> expected;
      const auto& tags = registry.storage<designblocks::DesignBlockTag>();
      for (std::size_t pos = tags.size(); pos > 0; --pos) {
        if (isBlockToWrite(registry, named, tags.at(pos - 1))) expected.push_back(tags.at(pos - 1));
      }
      EXPECT_EQ(blocksToWrite(registry, named), expected)
          << "seed " << seed << ", scene " << ecs::toIntegral(named);
    }
  }
}

}  // namespace
}  // namespace qor::editor::sceneio::testing
