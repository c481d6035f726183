/*
 * Adds switched-off controls to a placeholder block lacking them, so repeated calls change
 * nothing.
 */
#include "engine/designblocks/actions/placeholder_controls.h"

#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks {

void givePlaceholderControls(ecs::Registry& registry, ecs::Entity block) {
  // Existing controls are kept, so values already set on the block survive.
  if (registry.allOf<RenderBlockTag>(block) || !registry.allOf<IsPlaceholderTag>(block) ||
      registry.allOf<PlaceholderControls>(block)) {
    return;
  }
  registry.emplace<PlaceholderControls>(block, PlaceholderControls{false, false});
}

}  // namespace qor::designblocks
