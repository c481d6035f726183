/*
 * Strokes a cutout block's cached cut path in the spot colour registered for its type, with
 * on-screen extras that exports leave out. The caller supplies paintColor, which turns that spot
 * colour into a paintable one. While the block is selected or hovered, its outline may be drawn
 * first as a faint guide, and dashed cutouts get their dashes only after that, because both
 * strokes share one paint.
 */
#include "engine/render/cutout_drawing.h"

#include <array>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/cutout_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/core/paint.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/selection/selection_components.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/color.h"

namespace qor::render {

namespace {

// One millimetre in the root scene's design unit (pixels at the scene's
// DPI); 1 without a scene.
float cutoutMillimetre(const entities::SceneEntitiesService& entities) {
  const ecs::Entity root = designblocks::DesignBlockUtils::findRootScene(entities);
  const auto* props = entities.registry.valid(root) ? entities.registry.tryGet<designblocks::SceneProps>(root)
                                                     : nullptr;
  if (props == nullptr) return 1.0f;
  switch (props->designUnit) {
    // A millimetre is dpi / 25.4 pixels, about 11.8 at 300 dpi; in an inch scene it is 1 / 25.4,
    // about 0.039.
    case types::DesignUnit::Pixel: return props->dpi / 25.4f;
    case types::DesignUnit::Millimeter: return 1.0f;
    case types::DesignUnit::Inch: return 1.0f / 25.4f;
  }
  return 1.0f;
}

}  // namespace

void drawCutoutLine(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, bool exporting,
                    const std::function<gfx::Color4f(const types::Color&)>& paintColor) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* cutout = registry.tryGet<designblocks::Cutout>(block);
  if (cutout == nullptr || cutout->path.empty()) return;
  if (!registry.allOf<designblocks::DesignBlockFrame, designblocks::CachedPaths>(block)) return;
  const designblocks::CachedPaths& paths = designblocks::CutoutBlock::getCachedPaths(entities, block);

  types::Color color;
  color.colorSpace = types::ColorSpace::SpotColor;
  // Without the registry service the spot colour name keeps its default, and paintColor decides
  // what that shows.
  if (const auto* names = services.getService<scene::CutoutSpotColorRegistry>()) {
    color.spotColorName = names->getSpotColorForType(cutout->type);
  }
  gfx::Paint paint(paintColor(color));
  paint.setAntiAlias(true);
  paint.setStyle(gfx::Paint::Style::Stroke);
  paint.setStrokeWidth(0.0f);

  const int saveCount = canvas.getSaveCount();
  const bool edited = registry.allOf<selection::SelectedTag>(block) || registry.allOf<selection::HoveringTag>(block);
  // The guide appears only where offset or smoothing is non-zero. The layer applies the alpha of
  // 127 out of 255, about half, to the finished stroke, leaving the paint at full strength for the
  // cut path.
  if (!exporting && (cutout->offset != 0.0f || cutout->smoothing != 0.0f) && edited && !paths.outline.isEmpty()) {
    const gfx::Rect bounds = paths.outline.bounds();
    canvas.saveLayerAlpha(&bounds, 127);
    canvas.drawPath(paths.outline, paint);
    canvas.restoreToCount(saveCount);
  }
  if (cutout->type == types::CutoutType::Dashed && !exporting) {
    const float d = cutoutMillimetre(entities);
    // Dash and gap are one millimetre each. A DPI of zero, below zero or NaN fails this test in a
    // pixel scene, and the line is then drawn solid.
    if (d > 0.0f) {
      const std::array<float, 2> intervals{d, d};
      paint.setPathEffect(gfx::DashPathEffect::make(intervals, 0.0f));
    }
  }
  canvas.drawPath(paths.cutPath, paint);
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
