// The hit test: answers the point and frame requests of the root scenes
// against the blocks' hit geometry, breadth first from the scene, and marks
// what was hit (HitTestResult, the request's DidCreateHitTag, weak point
// hits' HitTestResultWithLowPriorityTag).
// Parents with many children are searched through a spatial index of their
// children (child_hit_index.h), kept until the scene registry changes what
// places or shapes blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/system.h"
#include "engine/hittest/child_hit_index.h"

namespace qor::hittest {

class HitTestSystem final : public entities::System<HitTestSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;

  // The index of a parent's children while nothing watched changed since
  // it was built; else null.
  const ChildHitIndex* currentIndex(ecs::Entity parent) const;
  const ChildHitIndex& buildIndex(const ecs::Registry& reg, ecs::Entity parent,
                                  const std::vector<ecs::Entity>& children) const;

 private:
  void watch(ecs::Registry& reg) const;

  mutable const ecs::Registry* watched_ = nullptr;
  // Counts the changes of the watched components.
  mutable std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(1);
  mutable std::unordered_map<ecs::Entity, ChildHitIndex> indices_;
};

}  // namespace qor::hittest
