// Replacing the selection with a list of blocks.
#include <gtest/gtest.h>

#include "engine/entities/entities_service.h"
#include "engine/model/selection/selection_components.h"
#include "engine/operations/selection_replacement.h"

namespace qor::selection {
namespace {

TEST(SelectionReplacement, TheSelectionBecomesTheListAndTheLeftBlocksAreMarked) {
  entities::SceneEntitiesService scene;
  auto& registry = scene.registry;
  const ecs::Entity a = registry.create();
  const ecs::Entity b = registry.create();
  const ecs::Entity gone = registry.create();
  // Leaves an id that no longer names a live block, to be passed in the list.
  registry.destroy(gone);
  registry.emplace<SelectedTag>(a);
  registry.emplace<HoveringTag>(a);

  // The list names b twice and a destroyed block; neither the repeat nor the dead id may add a
  // tag, so one selected block remains.
  EXPECT_TRUE(deselectAllExcept(scene, {b, b, gone}));
  EXPECT_FALSE(registry.allOf<SelectedTag>(a));
  EXPECT_TRUE(registry.allOf<PreviouslySelectedTag>(a));
  EXPECT_FALSE(registry.allOf<HoveringTag>(a));
  EXPECT_TRUE(registry.allOf<SelectedTag>(b));
  EXPECT_EQ(registry.storage<SelectedTag>().size(), 1u);

  EXPECT_FALSE(deselectAllExcept(scene, {b})) << "the same selection changes nothing";
  // An empty list clears the selection, which counts as a change because b loses its tag.
  EXPECT_TRUE(deselectAllExcept(scene, {}));
  EXPECT_TRUE(registry.storage<SelectedTag>().empty());
}

}  // namespace
}  // namespace qor::selection
