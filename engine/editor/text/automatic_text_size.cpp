// A double click on a resize handle of a single text block makes the
// dimensions the handle changes automatic: an edge its height or width, a
// corner both.
#include <cmath>
#include <vector>

#include "engine/designblocks/actions/position_setters.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

// Needs at least one block in the frame and works on the first. The handle's relative position
// decides what turns automatic, and each change asks for an undo step on the block's scene.
void runAutomaticTextSize(const TransformEditFrame& f) {
  auto& reg = f.entities.registry;
  const ecs::Entity b = f.blocks.front();
  std::vector<ecs::Entity> handles;
  // The handles are gathered first, so the changes below do not run while the view is being
  // walked.
  for (const ecs::Entity e : reg.view<ElementResizeHandleTag, RelativeResizeHandlePosition, DoubleClickedHandleTag>()) {
    handles.push_back(e);
  }
  for (const ecs::Entity h : handles) {
    const glm::vec2 r = reg.get<RelativeResizeHandlePosition>(h).value;
    const bool zeroX = std::abs(r.x - 0.5f) < 1.1920929e-7f;
    const bool zeroY = std::abs(r.y - 0.5f) < 1.1920929e-7f;
    const auto* text = reg.tryGet<designblocks::Text>(b);
    if (text == nullptr || text->baselinePath.has_value()) continue;
    // 0.5 on an axis means the handle is centred there. The bottom edge (0.5, 1) gives height
    // only, the right edge (1, 0.5) width only, and the corner (1, 1) both.
    const bool heightAuto = zeroX || !zeroY;
    const bool widthAuto = zeroY || !zeroX;
    if (!heightAuto && !widthAuto) continue;
    const ecs::Entity sceneBlock = scene::getSceneOf(f.entities, b);
    // Written only when it is on, so other texts see no needless change.
    if (text->automaticFontSizeEnabled) {
      reg.patch<designblocks::Text>(b, [](designblocks::Text& t) { t.automaticFontSizeEnabled = false; });
    }
    if (heightAuto) {
      layout::setHeightMode(f.entities, b, layout::LayoutUnit::Auto);
      requestHistoryStep(f.entities, sceneBlock, "action.text.autoHeight");
    }
    if (widthAuto) {
      layout::setWidthMode(f.entities, b, layout::LayoutUnit::Auto);
      requestHistoryStep(f.entities, sceneBlock, "action.text.autoSize");
    }
  }
}

}  // namespace qor::editor
