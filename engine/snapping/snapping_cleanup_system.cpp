/*
 * Works in three stages on the scene registry: ended drags are turned into FinishSnappingTag,
 * tagged entities then lose their snapping components and the tag, and last the gizmos whose
 * source was among them, or is no longer valid, are destroyed. The order matters, since the list
 * of finished entities gathered in the middle drives the last stage.
 */
#include "engine/snapping/snapping_cleanup_system.h"

#include <algorithm>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/snapping/snapping_data.h"
#include "engine/snapping/snap_candidates.h"

namespace qor::snapping {

namespace {

// The members of a storage, last first, copied so that removals are safe.
template <typename T>
std::vector<ecs::Entity> lastFirst(ecs::Registry& reg) {
  const auto* storage = reg.findStorage<T>();
  if (storage == nullptr) return {};
  std::vector<ecs::Entity> out(storage->begin(), storage->end());
  std::reverse(out.begin(), out.end());
  return out;
}

bool dragEnded(const ecs::Registry& reg, ecs::Entity e) {
  const auto* state = reg.tryGet<editor::DragState>(e);
  return state != nullptr && *state == editor::DragState::Ended;
}

}  // namespace

void SnappingCleanupSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  for (const ecs::Entity e : lastFirst<PositionSnappingTag>(reg)) {
    if (!dragEnded(reg, e)) continue;
    reg.remove<PositionSnappingTag>(e);
    if (!reg.allOf<FinishSnappingTag>(e)) reg.emplace<FinishSnappingTag>(e);
  }
  // Rotation data stays for now: the finish loop below uses its presence to decide whether the
  // threshold goes too.
  for (const ecs::Entity e : lastFirst<RotationSnappingData>(reg)) {
    if (dragEnded(reg, e) && !reg.allOf<FinishSnappingTag>(e)) reg.emplace<FinishSnappingTag>(e);
  }
  // Gathered after both loops so that entities tagged there are finished in this same pass, and
  // kept because the gizmo loop needs it once the tags are gone.
  const std::vector<ecs::Entity> finished = lastFirst<FinishSnappingTag>(reg);
  for (const ecs::Entity e : finished) {
    reg.remove<PositionSnappingData>(e);
    reg.remove<SnapCandidates>(e);
    if (reg.allOf<RotationSnappingData>(e)) {
      reg.remove<RotationSnappingData>(e);
      reg.remove<RotationSnappingThreshold>(e);
    }
  }
  for (const ecs::Entity e : finished) reg.remove<FinishSnappingTag>(e);
  for (const ecs::Entity gizmo : lastFirst<SnappingGizmoSource>(reg)) {
    const ecs::Entity source = reg.get<SnappingGizmoSource>(gizmo).source;
    if (reg.valid(source) && std::find(finished.begin(), finished.end(), source) == finished.end()) continue;
    scene.destroyEntity(gizmo);
  }
}

}  // namespace qor::snapping
