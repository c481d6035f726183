// The pages a scene's current page is looked for among when nothing
// selected decides it, with their world boxes, kept by listening to the
// scene registry: the visible, neither generated nor excluded design blocks
// of the page type with a frame of some area, by scene. The page nearest to
// the viewport centre is then found over these few values instead of over
// every block, and the last page found is kept with its scene and centre:
// asked again at that centre, only the pages that changed since are
// compared with it (unless it changed itself). A page whose inputs changed
// (type, kind, scene, flags, frame, margins, world transform) is looked at
// again when next asked; many changes at once, or a new connection, make it
// look at every block.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/service.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"
#include "engine/entities/entities_service.h"
#include "engine/types/value_types.h"

namespace qor::scene {

class CurrentPageCandidates final : public core::Service<CurrentPageCandidates> {
 public:
  CurrentPageCandidates() = default;
  CurrentPageCandidates(const CurrentPageCandidates&) = delete;
  CurrentPageCandidates& operator=(const CurrentPageCandidates&) = delete;
  ~CurrentPageCandidates() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals; connecting to the registry listened
  // to does nothing, to another disconnects from the first.
  void connect(ecs::Registry& registry);
  void disconnect();
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // The page of `scene` nearest to the centre of the viewport the insets
  // leave free: nearestToViewportCenter of the page type key, with its
  // ties. Where not connected to the registry of `entities`, that very walk.
  ecs::Entity nearest(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                      ecs::Entity scene, const types::OuterMargin2D& insets);

  // The changes kept before every block is looked at again.
  static constexpr std::size_t kMostChanges = 4096;

 private:
  struct Candidate {
    ecs::Entity page;
    ecs::Entity scene;
    designblocks::BoundingBox box;
  };

  void changed(ecs::Registry& registry, ecs::Entity entity);
  // Brings the candidates up to date with the changes named since.
  void refresh(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut);
  // Drops what was kept of the entity's index when it is `entity` or gone,
  // then keeps `entity` when it is a candidate.
  void place(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
             ecs::Entity entity);
  void drop(std::uint32_t index);

  // The last page found: the nearest candidate of `scene` to `centre`
  // while `known`.
  struct Found {
    bool known = false;
    ecs::Entity scene = ecs::nullEntity;
    glm::vec2 centre{0.0f};
    ecs::Entity page = ecs::nullEntity;
    float distance = 0.0f;
  };

  ecs::Registry* registry_ = nullptr;
  std::vector<Candidate> candidates_;
  Found found_;
  // Position + 1 of each entity index's candidate; 0 for none.
  std::vector<std::uint32_t> slots_;
  std::vector<ecs::Entity> changes_;
  bool everything_ = true;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::scene
