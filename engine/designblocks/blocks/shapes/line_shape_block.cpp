/*
 * Draws a line shape as an open outline across its owner's frame and gives the owner the line look
 * after loading. updateShapePath fills the caller's cache and leaves it alone while the frame size
 * is unchanged. postDeserialize goes from the shape back to the block using it through findOwner,
 * so the link between the two has to exist by then. The setup record hands the added components,
 * the document form and the cut-out outline to the shared ShapeBlock template.
 */
#include "engine/designblocks/blocks/shapes/line_shape_block.h"

#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/reflection/component_registration.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

// A line is resized along its length and turns while it is resized.
static void addLineComponents(ecs::Registry& registry, Entity entity) {
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{4, 3, false});
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{0});
  registry.getOrEmplace<editor::RotateWhileResizingTag>(entity);
  registry.getOrEmplace<DontShowShapeOutlineHighlight>(entity);
}

void LineShapeBlock::updateShapePath(core::ServiceRegistry& /*services*/, Entity /*entity*/,
                                     ShapePathRequest request) const {
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  // A line depends on nothing but its frame size, so the count and the four parameters stay zero.
  // The store has to repeat the values of the check, or the next call with the same frame would
  // miss and build the outline again.
  constexpr std::array<float, 4> parameters{0.0f, 0.0f, 0.0f, 0.0f};
  if (shapeCacheMatches(request.cache, "line-open", w, h, 0, parameters, 4)) return;
  storeShapeCache(request.cache, "line-open", w, h, 0, parameters, makeLineOutline(w, h));
}

// LineShape registers no properties of its own, just its base.
void reflectLineShape() { reflection::MetaComponent<LineShape>("qor/designblocks/LineShape").base<BaseDesignBlockProps>(); }

template <> constexpr ShapeSetup<LineShape> kShapeSetup<LineShapeBlock>{
    .addComponents = addLineComponents, .write = writeShapeVersion<LineShape, 2>,
    .read = readShapeVersion<LineShape>, .cutoutOutline = cutoutOutlineOf, .reflectProps = reflectLineShape};
template class ShapeBlock<LineShapeBlock, LineShape>;

Entity LineShapeBlock::findOwner(SceneEntitiesService& entities, Entity line) {
  auto& registry = entities.registry;
  if (const auto* connections = std::as_const(registry).tryGet<RenderBlockConnections>(line)) {
    // Entries can name blocks that are gone, so each is tested before use: with a dead first entry
    // and a live second one, the second is returned.
    for (const Entity owner : connections->connections) {
      if (registry.valid(owner)) return owner;
    }
  }
  Entity found = ecs::nullEntity;
  // Reached when the line has no connections or none of them is live. It looks at the blocks that
  // have a shape one by one, so its cost grows with their number.
  if (auto* storage = registry.findStorage<DesignBlockShape>()) {
    // Walk from the last stored to the first; the first hit wins.
    for (const Entity block : *storage) {
      if (registry.get<DesignBlockShape>(block).value == line) {
        found = block;
        break;
      }
    }
  }
  return found;
}

void LineShapeBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  const Entity owner = findOwner(entities, entity);
  if (owner == ecs::nullEntity) return;
  DesignBlockActions::convertToLine(entities, owner, true);
}

}  // namespace qor::designblocks
