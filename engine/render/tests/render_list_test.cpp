// The blocks a frame draws: while an export marks its hierarchy, only that
// hierarchy, in drawing order.
#include "engine/render/render_list.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/scene_render_scratch.h"
#include "engine/scene/sorting_order.h"

namespace qor::editor {
namespace {

TEST(RenderList, AnExportHierarchyLimitsTheDrawnBlocks) {
  core::ServiceRegistry services;
  auto& scene = services.add(std::make_unique<entities::SceneEntitiesService>());
  auto& registry = scene.registry;
  const ecs::Entity root = registry.create();
  // A page with two children, the first with a child of its own.
  std::vector<ecs::Entity> blocks;
  const auto block = [&](ecs::Entity parent) {
    const ecs::Entity e = registry.create();
    registry.emplace<scene::SceneRef>(e, scene::SceneRef{root});
    registry.emplace<designblocks::DesignBlockFrame>(e);
    registry.emplace<scene::GlobalSortingOrder>(e, scene::GlobalSortingOrder{std::int32_t(blocks.size())});
    if (parent != ecs::nullEntity) registry.emplace<scene::Parent>(e, scene::Parent{parent});
    blocks.push_back(e);
    return e;
  };
  const ecs::Entity page = block(ecs::nullEntity);
  const ecs::Entity first = block(page);
  const ecs::Entity second = block(page);
  const ecs::Entity inner = block(first);

  const auto drawn = [&] {
    SceneRenderScratch scratch;
    collectRenderList(services, scene, root, 1, scratch);
    return scratch.renderList;
  };
  EXPECT_EQ(drawn(), (std::vector<ecs::Entity>{page, first, second, inner}));
  // An export marks its block and every block below it.
  registry.emplace<designblocks::InExportHierarchyTag>(inner);
  registry.emplace<designblocks::InExportHierarchyTag>(first);
  EXPECT_EQ(drawn(), (std::vector<ecs::Entity>{first, inner}));
  // The other rules still hold inside the hierarchy.
  registry.emplace<designblocks::HiddenTag>(inner);
  EXPECT_EQ(drawn(), (std::vector<ecs::Entity>{first}));
  registry.clear<designblocks::InExportHierarchyTag>();
  EXPECT_EQ(drawn(), (std::vector<ecs::Entity>{page, first, second}));
}

}  // namespace
}  // namespace qor::editor
