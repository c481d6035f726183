/*
 * Gives graphic blocks their default components, keeps a cached outline of their shape, and stores
 * opacity and stroke in the document. The outline is produced by a separate shape block: after
 * layout, refreshShapeOutline passes it the block's frame and keeps the resulting path in
 * CachedShapePath. Hit testing later reads that cache and does not ask the shape again, so it
 * depends on the refresh having run for the current frame.
 */
#include "engine/designblocks/blocks/design/graphic_design_block.h"

#include <cmath>

#include <cereal/archives/json.hpp>
#include <glm/mat3x3.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/default_stroke.h"
#include "engine/designblocks/base/hit_test_data_builder.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

// A component that is already there wins over the given value, so set-up can run on an entity that
// has been configured without resetting it.
template <typename T>
void addIfMissing(ecs::Registry& reg, Entity entity, T value = T{}) {
  reg.getOrEmplace<T>(entity, std::move(value));
}

}  // namespace

void GraphicDesignBlock::addComponents(SceneEntitiesService& entities, Entity block) const {
  auto& reg = entities.registry;
  addIfMissing(reg, block, editor::CornerHandleBehavior{2});
  // Fill, shape and blur start without a linked entity where the null entity is given; the linked
  // blocks are created elsewhere.
  addIfMissing(reg, block, Fill{true, ecs::nullEntity});
  addIfMissing(reg, block, DesignBlockShape{});
  addIfMissing(reg, block, types::Opacity{1.0f});
  // Checked by hand, since an argument to addIfMissing would be evaluated even for a block that
  // has a stroke, and createDefaultStroke would run for nothing.
  if (!reg.allOf<types::Stroke>(block)) reg.emplace<types::Stroke>(block, createDefaultStroke(entities));
  addIfMissing(reg, block, types::DropShadow{});
  addIfMissing(reg, block, DesignBlockEffectsStack{});
  addIfMissing(reg, block, Blur{true, ecs::nullEntity});
  addIfMissing(reg, block, PlaceholderControls{});
  addIfMissing(reg, block, TimeOffset{0.0});
  addIfMissing(reg, block, Duration{5.0});
}

void refreshShapeOutline(core::ServiceRegistry& services, Entity block, bool recentre) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  if (frame == nullptr) return;
  const auto* shape = std::as_const(reg).tryGet<DesignBlockShape>(block);
  const Entity shapeBlock = shape != nullptr ? shape->value : ecs::nullEntity;
  // The null entity is not valid either, so a block without a shape and one whose shape was
  // destroyed both take this branch and lose their old outline.
  if (!reg.valid(shapeBlock)) {
    reg.remove<CachedShapePath>(block);
    return;
  }
  IDesignBlock& shapeType = services.get<DesignBlocksRegistry>().getOf(entities, shapeBlock);
  reg.getOrEmplace<CachedShapePath>(block);
  // The copy makes the recentring below use the same size the shape was asked for, whatever the
  // shape's update does to the registry.
  const DesignBlockFrame frameCopy = *frame;
  // Holding the old path keeps it alive during the update. Its address therefore cannot be reused
  // for a new path, and comparing the pointers afterwards tells reliably whether the outline was
  // rebuilt.
  const std::shared_ptr<const gfx::Path> before = reg.get<CachedShapePath>(block).path;
  shapeType.updateShapePath(services, shapeBlock, ShapePathRequest{frameCopy, reg.get<CachedShapePath>(block)});
  // The cache is fetched again because the shape's update had access to the whole registry, and a
  // reference taken before it might no longer hold.
  auto& cache = reg.get<CachedShapePath>(block);
  if (recentre && cache.path && cache.path != before) {
    const gfx::Rect bounds = cache.path->bounds();
    const glm::vec2 centre{(bounds.left + bounds.right) * 0.5f, (bounds.top + bounds.bottom) * 0.5f};
    // For a frame of 100 by 60 and bounds from (10, 0) to (90, 40), the centre is (50, 20) and the
    // shift is (0, 10).
    const glm::vec2 shift = glm::vec2(frameCopy.dimensions.x, frameCopy.dimensions.y) * 0.5f - centre;
    // Shifts up to 0.001 on both axes are ignored, which spares a copy of the path for rounding
    // noise. Bounds that are not finite give no usable shift and leave the outline in place.
    if (std::isfinite(shift.x) && std::isfinite(shift.y) && (std::fabs(shift.x) > 0.001f || std::fabs(shift.y) > 0.001f)) {
      // The new outline is not shared yet; a moved copy replaces it.
      auto moved = std::make_shared<gfx::Path>(*cache.path);
      glm::mat3 translation(1.0f);
      // glm matrices are indexed by column, so index 2 is the translation column.
      translation[2] = glm::vec3(shift, 1.0f);
      moved->transform(translation);
      cache.path = std::move(moved);
    }
  }
  // This runs even when the shape kept its path, so listeners are notified on every refresh that
  // gets this far.
  reg.patch<CachedShapePath>(block);
}

// The outline comes first, so the default step runs with a cache that matches the new frame. The
// outline stays where the shape put it.
void GraphicDesignBlock::postLayout(core::ServiceRegistry& services, Entity block) const {
  refreshShapeOutline(services, block, false);
  detail::defaultPostLayout(services, block);
}

void GraphicDesignBlock::updateHitTestData(SceneEntitiesService& entities, DesignBlocksRegistry& /*registry*/,
                                           Entity block) const {
  const auto& reg = entities.registry;
  const auto* cached = std::as_const(reg).tryGet<CachedShapePath>(block);
  std::shared_ptr<const gfx::Path> shape = cached != nullptr ? cached->path : nullptr;
  bool showOutline = true;
  // The tag on the shape block matters only when there is a path; without one the flag stays true.
  if (shape) {
    const auto* shapeBlock = std::as_const(reg).tryGet<DesignBlockShape>(block);
    if (shapeBlock != nullptr && reg.valid(shapeBlock->value) &&
        reg.allOf<DontShowShapeOutlineHighlight>(shapeBlock->value)) {
      showOutline = false;
    }
  }
  hittest::generateHitTestData(entities, block, std::move(shape), showOutline, true);
}

void GraphicDesignBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                   Entity block) const {
  const auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* opacity = std::as_const(reg).tryGet<types::Opacity>(block);
  const auto* stroke = std::as_const(reg).tryGet<types::Stroke>(block);
  writeVersion(archive, 1);
  writeFloat(archive, "opacity", opacity != nullptr ? opacity->value : 1.0f);
  archive(cereal::make_nvp("stroke", stroke != nullptr ? *stroke : types::Stroke{}));
}

// Both values are read before either is stored, so a failing read changes neither component. The
// version is consumed to keep the reading order but selects nothing.
void GraphicDesignBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                     Entity block) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  readVersion(archive);
  const float opacity = readFloat(archive, "opacity");
  types::Stroke stroke = reg.allOf<types::Stroke>(block) ? reg.get<types::Stroke>(block) : types::Stroke{};
  readObject(archive, "stroke", stroke);
  reg.emplaceOrReplace<types::Opacity>(block, types::Opacity{opacity});
  reg.emplaceOrReplace<types::Stroke>(block, std::move(stroke));
}

}  // namespace qor::designblocks
