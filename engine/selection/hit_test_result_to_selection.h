// The end of pointer selection: one request per pass is served from the
// blocks the hit test marked. Its candidates are filtered and ordered
// (strong hits first, then drawn above), the block a click or hover acts on
// is chosen (groups and double clicks in hierarchical mode), and the
// request's mode changes the selection (through "select"), the hover or the
// click marks.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::settings {
struct QORSettings;
}
namespace qor::inputs {
struct InputState;
}

namespace qor::selection {

class HitTestResultToSelectionSystem final : public entities::System<HitTestResultToSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

// The block a click or hover acts on among ordered candidates (not empty).
ecs::Entity choosePrimaryHit(const std::vector<ecs::Entity>& candidates, const entities::SceneEntitiesService& entities,
                             const settings::QORSettings& settings, const inputs::InputState& input);
// Whether a scene point lies inside a page's frame farther than 8 screen
// pixels from its border.
bool isInsidePageBody(const entities::SceneEntitiesService& entities, const glm::vec2& point, ecs::Entity block);
// Empties ClickedTag, then marks the blocks when `mark`.
void resetClickedTags(entities::SceneEntitiesService& entities, const std::vector<ecs::Entity>& blocks, bool mark);

}  // namespace qor::selection
