// Visual outsets and frame reads.
#include <cmath>

#include <fmt/format.h>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/singleton_component.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/settings/qor_settings.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"

namespace qor::designblocks::DesignBlockUtils {

// How far background, stroke and shadow reach past the frame: leading holds left and top, trailing
// right and bottom. The effects are combined by the larger value per side, not added up: a left
// padding of 10 with an outer stroke of width 4 gives 10, not 14.
VisualOutsets getVisualOutsets(Entity block, const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  VisualOutsets outsets;
  if (const auto* background = reg.tryGet<types::BackgroundColor>(block);
      background != nullptr && background->enabled && types::isVisibleColor(background->color)) {
    outsets.leading = glm::vec2(std::max(background->paddingLeft, 0.0f), std::max(background->paddingTop, 0.0f));
    outsets.trailing =
        glm::vec2(std::max(background->paddingRight, 0.0f), std::max(background->paddingBottom, 0.0f));
  }
  if (const auto* stroke = reg.tryGet<types::Stroke>(block);
      stroke != nullptr && stroke->enabled && stroke->width > 0.0f && types::isVisibleColor(stroke->color)) {
    float s = 0.0f;
    // A stroke of width 6 reaches out by 3 when centered and by 6 when outer; at any other
    // position s stays 0.
    if (stroke->position == types::StrokePosition::Center) s = stroke->width * 0.5f;
    if (stroke->position == types::StrokePosition::Outer) s = stroke->width;
    outsets.leading = glm::max(outsets.leading, glm::vec2(s));
    outsets.trailing = glm::max(outsets.trailing, glm::vec2(s));
  }
  if (const auto* shadow = reg.tryGet<types::DropShadow>(block);
      shadow != nullptr && shadow->enabled && types::isVisibleColor(shadow->color)) {
    // The offset counts by its size, so it widens both sides: an xOffset of -5 with an xBlurRadius
    // of 3 gives 8 on the left and on the right.
    const glm::vec2 e(std::abs(shadow->xOffset) + shadow->xBlurRadius, std::abs(shadow->yOffset) + shadow->yBlurRadius);
    outsets.leading = glm::max(outsets.leading, e);
    outsets.trailing = glm::max(outsets.trailing, e);
  }
  return outsets;
}

std::expected<DesignBlockFrame, std::string> getFrame(core::ServiceRegistry& services, Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  // Render blocks are turned away before the scene is brought up to date, so this error costs no
  // update.
  if (entities.registry.allOf<RenderBlockTag>(block)) {
    const auto* type = entities.registry.tryGet<DesignBlockType>(block);
    return std::unexpected(fmt::format("Object of type {} does not have a frame.", type ? type->key : std::string()));
  }
  entities::bringSceneUpToDate(services, false);
  // Must be looked up after the update, which can lay the block out. The caller gets a copy that
  // does not follow later layouts.
  const auto* frame = entities.registry.tryGet<DesignBlockFrame>(block);
  if (frame == nullptr) return std::unexpected(std::string("Could not get last frame width. Block hasn't been laid out yet."));
  return *frame;
}

}  // namespace qor::designblocks::DesignBlockUtils
