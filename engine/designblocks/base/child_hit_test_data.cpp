/*
 * Reads the hit-test data that matching children already carry and has missing data built on the
 * spot, so a parent can be worked out before its children were updated.
 */
#include "engine/designblocks/base/child_hit_test_data.h"

#include <string>
#include <vector>
#include <utility>

#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/scene/scene_components.h"

namespace qor::hittest {

void visitChildHitTestData(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
                           ecs::Entity parent, std::string_view typeKey,
                           utils::FunctionRef<void(ecs::Entity, HitTestData)> visit) {
  auto& reg = entities.registry;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(parent);
  if (children == nullptr) return;
  // Copied: building a child's data may add components and move the list.
  const std::vector<ecs::Entity> list = children->value;
  for (const ecs::Entity child : list) {
    // The copied list may name an entity that was destroyed, also during an earlier child's build
    // or visit.
    if (!reg.valid(child)) continue;
    const auto* type = std::as_const(reg).tryGet<designblocks::DesignBlockType>(child);
    if (type == nullptr || type->key != typeKey) continue;
    if (!reg.allOf<HitTestData>(child)) {
      // Copied out because the build may add components and move the one `type` points to.
      const std::string key = type->key;
      types.get(key).updateHitTestData(entities, types, child);
    }
    // Looked up afresh after the build; a child whose type attached no data is skipped.
    if (const auto* data = std::as_const(reg).tryGet<HitTestData>(child)) visit(child, *data);
  }
}

}  // namespace qor::hittest
