/*
 * Builds the HitTestData a block is hit by: its rectangles, the region of its stroke and the flags
 * that tell which of them apply, all in the block's own units. Minimum sizes are given as
 * on-screen lengths, so the camera of the block's scene and the block's world matrix convert them
 * first; without either, nothing is widened. generateHitTestData gathers fill, stroke, background
 * and opacity and replaces the component as a whole, while growToMinimumSizeOnScreen applies the
 * same growth to a rectangle of the caller's.
 */
#include "engine/designblocks/base/hit_test_data_builder.h"

#include <cfloat>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <utility>

#include "engine/compute/stroke_paint.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;
using ecs::Entity;

// Long miters of sharp corners still count as the stroke.
constexpr float kHitMiterLimit = 35.0f;
// The dashes a stroke's region follows at most: the union of their areas
// grows faster than their number, and a pattern of more dashes (a few
// screen pixels each along a large outline) is hit as a solid stroke.
constexpr double kMaxHitDashes = 4096.0;

// The scene a block belongs to: itself when it is one, else the first
// SceneRef on the way up its parents.
Entity sceneOfBlock(const ecs::Registry& reg, Entity block) {
  Entity e = block;
  // The bound ends the walk if the parent links form a loop; the result is then the null entity.
  for (int guard = 0; guard < 4096 && reg.valid(e); ++guard) {
    if (reg.allOf<scene::SceneTag>(e)) return e;
    if (const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(e)) return ref->value;
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(e);
    if (parent == nullptr) break;
    e = parent->value;
  }
  return ecs::nullEntity;
}

// The on-screen length of one unit along a column of the world matrix.
float axisScale(const glm::mat4& world, int axis, float pixelRatio, float zoomLevel) {
  // A column of length 2 at pixel ratio 2 and zoom 0.5 gives 0.5. The ratio must not be zero,
  // which cameraOf ensures for a present camera.
  return glm::length(glm::vec3(world[axis])) / pixelRatio * zoomLevel;
}

// A Fill decides before a FillColor is looked at. Only a solid color is tested for visibility;
// other enabled fills count as showing, and so does a block with neither component.
bool fillShows(const ecs::Registry& reg, Entity block) {
  if (const auto* fill = std::as_const(reg).tryGet<db::Fill>(block)) {
    if (!reg.valid(fill->value)) return true;
    if (!fill->enabled) return false;
    if (const auto* solid = std::as_const(reg).tryGet<db::SolidColor>(fill->value)) return types::isVisibleColor(solid->value);
    return true;
  }
  if (const auto* color = std::as_const(reg).tryGet<types::FillColor>(block)) {
    return color->enabled && types::isVisibleColor(color->value);
  }
  return true;
}

// Values used to turn block units into on-screen lengths; they mean something only while `present`
// is true.
struct Camera {
  bool present = false;
  float pixelRatio = 1.0f;
  float zoomLevel = 1.0f;
};

Camera cameraOf(const entities::SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const Entity camera = db::DesignBlockUtils::findCameraOfScene(entities, sceneOfBlock(reg, block));
  if (!reg.valid(camera)) return {};
  const auto* props = std::as_const(reg).tryGet<db::Camera>(camera);
  // Written as a negated comparison so that NaN is refused along with zero and negative values,
  // since both numbers end up in divisors.
  if (props == nullptr || !(props->pixelRatio > 0.0f) || !(props->zoomLevel > 0.0f)) return {};
  return {true, props->pixelRatio, props->zoomLevel};
}

// The region the block's stroke covers as it is drawn (its width, doubled
// for an Inner or Outer stroke, its joins, caps and dashes up to
// kMaxHitDashes of them), a stroke thinner than the minimum on-screen
// width widened to it and undashed;
// none when the stroke does not show. `position` becomes the side of the
// outline the stroke keeps to, Center for an open outline.
std::shared_ptr<const gfx::Path> strokeRegion(const ecs::Registry& reg, Entity block, const gfx::Path* shape,
                                              const Camera& camera, const glm::mat4* world, float w, float h,
                                              float minimumStrokeWidth, types::StrokePosition& position) {
  const auto* drawn = std::as_const(reg).tryGet<types::Stroke>(block);
  if (drawn == nullptr || !drawn->enabled || !(drawn->width > 0.0f) || !types::isVisibleColor(drawn->color)) {
    return nullptr;
  }
  // Widening changes this copy only; the block's own stroke stays as it is.
  types::Stroke stroke = *drawn;
  if (camera.present && world != nullptr) {
    // Only the x axis is measured, so a block scaled unevenly has its stroke widened by its
    // horizontal scale.
    const float s = axisScale(*world, 0, camera.pixelRatio, camera.zoomLevel);
    // With a width of 1, a scale of 0.5 and a minimum of 4, the stroke shows at 0.5 and is widened
    // to 4 / 0.5 = 8 units.
    if (s > 0.0f && minimumStrokeWidth > stroke.width * s) {
      stroke.width = minimumStrokeWidth / s;
      // Without dashes the gaps of a thin stroke can be hit too.
      stroke.style = types::StrokeStyle::Solid;
      stroke.dashArray.clear();
    }
  }
  gfx::Path outline;
  if (shape != nullptr) {
    outline = *shape;
  } else {
    outline.addRect(gfx::Rect{0.0f, 0.0f, w, h});
  }
  std::optional<gfx::Path> region = compute::strokeFillPath(stroke, outline, kHitMiterLimit, kMaxHitDashes);
  // `position` is left untouched here, so the caller keeps its Center.
  if (!region) return nullptr;
  // An open outline has no inside or outside for the stroke to keep to.
  position = compute::hasClosedContour(outline) ? types::drawnPosition(stroke) : types::StrokePosition::Center;
  return std::make_shared<const gfx::Path>(std::move(*region));
}

// Padding moves each edge outwards, and a negative one moves it inwards. The frame passed in may
// already be grown to the minimum size, so padding adds to that.
HitTestArea backgroundArea(const types::BackgroundColor& background, const HitTestArea& frame) {
  const bool padded = std::fabs(background.paddingLeft) >= FLT_EPSILON || std::fabs(background.paddingTop) >= FLT_EPSILON ||
                      std::fabs(background.paddingRight) >= FLT_EPSILON ||
                      std::fabs(background.paddingBottom) >= FLT_EPSILON;
  if (!padded) return frame;
  HitTestArea area = frame;
  area.left -= background.paddingLeft;
  area.top -= background.paddingTop;
  area.right += background.paddingRight;
  area.bottom += background.paddingBottom;
  return area;
}

HitTestArea boundsOf(const gfx::Path& path) {
  const gfx::Rect r = path.bounds();
  return HitTestArea{r.left, r.top, r.right, r.bottom};
}

}  // namespace

// Each axis grows on its own, evenly to both sides, so the center stays put. The second result is
// true when nothing grew.
std::pair<HitTestArea, bool> growRegionToMinimumSize(const HitTestArea& area, const glm::mat4& world, float pixelRatio,
                                                     float zoomLevel, float minimumSize) {
  HitTestArea grown = area;
  bool unchanged = true;
  const float sx = axisScale(world, 0, pixelRatio, zoomLevel);
  const float sy = axisScale(world, 1, pixelRatio, zoomLevel);
  const float w = std::fabs(area.right - area.left);
  const float h = std::fabs(area.bottom - area.top);
  // An axis of zero scale is skipped, as no growth would make it larger on screen and the division
  // would fail.
  if (sx > 0.0f && w * sx < minimumSize) {
    // A width of 10 at scale 0.5 shows as 5; for a minimum of 20 each side moves by (20 - 5) / 0.5
    // / 2 = 15, giving 40 units, which show as 20.
    const float g = (minimumSize - w * sx) / sx / 2.0f;
    grown.left -= g;
    grown.right += g;
    unchanged = false;
  }
  if (sy > 0.0f && h * sy < minimumSize) {
    const float g = (minimumSize - h * sy) / sy / 2.0f;
    grown.top -= g;
    grown.bottom += g;
    unchanged = false;
  }
  return {grown, unchanged};
}

// The order matters: the stroke is resolved before the flags and areas that depend on it, and the
// frame is grown before the background is laid around it.
void generateHitTestData(entities::SceneEntitiesService& entities, ecs::Entity block,
                         std::shared_ptr<const gfx::Path> shapePath, bool showShapeOutline, bool includeStroke,
                         float minimumHitSize, float minimumStrokeWidth) {
  auto& reg = entities.registry;
  // Such a block is left as it is; any HitTestData it holds is neither updated nor removed.
  if (reg.allOf<HitTestChildrenOnlyTag>(block)) return;
  const auto* frame = std::as_const(reg).tryGet<db::DesignBlockFrame>(block);
  if (frame == nullptr) {
    // Default data replaces what an earlier call may have stored while the block had a frame.
    reg.emplaceOrReplace<HitTestData>(block, HitTestData{});
    return;
  }
  const auto* opacity = std::as_const(reg).tryGet<types::Opacity>(block);
  const bool visible = opacity == nullptr || opacity->value > 0.0f;
  const Camera camera = cameraOf(entities, block);
  const auto* world = std::as_const(reg).tryGet<scene::LocalToWorld>(block);
  const float w = frame->dimensions.x;
  const float h = frame->dimensions.y;

  HitTestData data;
  data.showShapeOutline = showShapeOutline;
  const types::BackgroundColor* background = nullptr;
  types::StrokePosition strokePosition = types::StrokePosition::Center;
  if (!visible) {
    // A fully transparent block keeps its frame as a filled rectangle; its stroke and background
    // are left out.
    data.fillVisible = true;
  } else {
    data.fillVisible = fillShows(reg, block);
    background = reg.tryGet<types::BackgroundColor>(block);
    if (background != nullptr && !(background->enabled && types::isVisibleColor(background->color))) background = nullptr;
    if (includeStroke) {
      data.strokePath = strokeRegion(reg, block, shapePath.get(), camera, world ? &world->value : nullptr, w, h,
                                     minimumStrokeWidth, strokePosition);
    }
  }
  // Both stay false without a stroke region or for a centered stroke.
  data.strokeInner = data.strokePath && strokePosition == types::StrokePosition::Inner;
  data.strokeOuter = data.strokePath && strokePosition == types::StrokePosition::Outer;

  HitTestArea area{0.0f, 0.0f, w, h};
  bool grown = false;
  if (camera.present && world != nullptr) {
    auto [result, unchanged] = growRegionToMinimumSize(area, world->value, camera.pixelRatio, camera.zoomLevel,
                                                       minimumHitSize);
    area = result;
    grown = !unchanged;
  }
  // Later lines override earlier ones. With neither fill nor stroke showing this stays true; a
  // visible fill or stroke makes it true only if the frame was grown, since the exact shape would
  // be smaller than the minimum.
  data.rectsOnly = true;
  if (data.fillVisible) data.rectsOnly = grown;
  if (data.strokePath) data.rectsOnly = grown;
  if (!visible) data.rectsOnly = true;

  HitTestArea backgroundRect;
  if (background != nullptr) {
    backgroundRect = backgroundArea(*background, area);
    // A background with square corners sets the flag again, even when a fill or stroke has cleared
    // it.
    if (background->cornerRadius == 0.0f) data.rectsOnly = true;
  }
  data.areas[0] = area;
  // The second slot holds the stroke's area if there is a stroke region and the background's
  // otherwise, so a reader must check strokePath before using it. Without a background its slot
  // holds a default area.
  if (data.strokePath) {
    // An inner stroke stays within the outline, so the frame's area serves; other strokes can
    // reach past it and take the bounds of their region.
    data.areas[1] = data.strokeInner ? area : boundsOf(*data.strokePath);
    data.areas[2] = backgroundRect;
  } else {
    data.areas[1] = backgroundRect;
  }
  // Moved only now, because the stroke region above was built from this path.
  data.shapePath = std::move(shapePath);
  reg.emplaceOrReplace<HitTestData>(block, std::move(data));
}

HitTestArea growToMinimumSizeOnScreen(const entities::SceneEntitiesService& entities, ecs::Entity block,
                                      const HitTestArea& area, float minimumSize) {
  const Camera camera = cameraOf(entities, block);
  const auto* world = std::as_const(entities.registry).tryGet<scene::LocalToWorld>(block);
  // Without a usable camera or a world transform there is no on-screen size to compare, so the
  // area comes back as given.
  if (!camera.present || world == nullptr) return area;
  return growRegionToMinimumSize(area, world->value, camera.pixelRatio, camera.zoomLevel, minimumSize).first;
}

}  // namespace qor::hittest
