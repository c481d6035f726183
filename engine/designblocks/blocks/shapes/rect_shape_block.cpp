/*
 * Draws a rectangle with four separate corner radii into the caller's cache and keeps the outline
 * highlight in step with it. updateShapePath passes the props and frame size to updateRectOutline,
 * which rebuilds on a change of size or radii, and then adds or removes
 * DontShowShapeOutlineHighlight according to the result. The scaling overrides change the radii
 * through scaleRadii, and the next outline update finds the new values by comparison. The corner
 * order set in radiiOf, clockwise from the top left, is shared by the cache and the path builder.
 */
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

#include <cmath>

#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/gfx/core/path.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

namespace {

std::array<float, 4> radiiOf(const RectShape& props) {
  return {props.cornerRadiusTL, props.cornerRadiusTR, props.cornerRadiusBR, props.cornerRadiusBL};
}

void scaleRadii(SceneEntitiesService& entities, Entity shape, float factor) {
  // Zero, negative and non-finite factors are ignored: a zero would wipe out the radii for good,
  // as no later factor could bring them back. A factor of 2 turns 4, 0, 8, 0 into 8, 0, 16, 0.
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  if (!entities.registry.allOf<RectShape>(shape)) return;
  entities.registry.patch<RectShape>(shape, [factor](RectShape& props) {
    props.cornerRadiusTL *= factor;
    props.cornerRadiusTR *= factor;
    props.cornerRadiusBR *= factor;
    props.cornerRadiusBL *= factor;
  });
}

}  // namespace

glm::vec2 usableRectSize(glm::vec2 size) {
  // Each axis is handled by itself, so (-5, 20) becomes (0, 20). Replacing NaN also keeps the
  // cache working, since NaN does not equal itself and would force a rebuild on each call.
  return {std::isfinite(size.x) && size.x > 0.0f ? size.x : 0.0f, std::isfinite(size.y) && size.y > 0.0f ? size.y : 0.0f};
}

bool updateRectOutline(const RectShape& props, glm::vec2 frameSize, CachedShapePath& cache) {
  const glm::vec2 size = usableRectSize(frameSize);
  const std::array<float, 4> radii = radiiOf(props);
  bool rounded = false;
  // A negative or NaN radius does not count as rounded; with no radius above 0 the plain rectangle
  // is drawn.
  for (float radius : radii) rounded = rounded || radius > 0.0f;
  if (cache.key == kRectOutlineKey && cache.size == size && cache.parameters == radii) return rounded;

  cache.key = kRectOutlineKey;
  cache.size = size;
  cache.count = 0;
  cache.parameters = radii;
  auto path = std::make_shared<gfx::Path>();
  const gfx::Rect rect{0.0f, 0.0f, size.x, size.y};
  if (rounded) {
    path->addRoundRect(rect, {gfx::CornerRadii{radii[0], radii[0]}, gfx::CornerRadii{radii[1], radii[1]},
                              gfx::CornerRadii{radii[2], radii[2]}, gfx::CornerRadii{radii[3], radii[3]}});
  } else {
    path->addRect(rect);
  }
  cache.path = std::move(path);
  return rounded;
}

// A new rectangle shows no outline highlight until it is rounded.
static void addRectComponents(ecs::Registry& registry, Entity shape) {
  registry.getOrEmplace<DontShowShapeOutlineHighlight>(shape);
}

void RectShapeBlock::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity shape,
                                       float factor) const {
  // Calls the IDesignBlock version directly, passing over the ShapeBlock override, whose radius
  // option is for props with a single cornerRadius. The four radii are scaled here instead.
  IDesignBlock::applyUniformScale(registry, entities, shape, factor);
  scaleRadii(entities, shape, factor);
}

void RectShapeBlock::applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity shape,
                                float factor) const {
  IDesignBlock::applyScale(registry, entities, shape, factor);
  scaleRadii(entities, shape, factor);
}

void RectShapeBlock::updateShapePath(core::ServiceRegistry& services, Entity shape, ShapePathRequest request) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  // A shape without the component is drawn as a rectangle with sharp corners.
  const RectShape props = reg.allOf<RectShape>(shape) ? reg.get<RectShape>(shape) : RectShape{};
  const glm::vec2 size = usableRectSize({request.frame.dimensions.x, request.frame.dimensions.y});
  // Has to be worked out before updateRectOutline, which fills the cache and would make the test
  // succeed afterwards. On a hit the highlight tag is left as it is, so here it changes only with
  // a rebuilt outline. For example, raising a radius from 0 to 6 misses, rebuilds and removes the
  // tag.
  const bool hit = request.cache.key == kRectOutlineKey && request.cache.size == size &&
                   request.cache.parameters == radiiOf(props);
  const bool rounded = updateRectOutline(props, size, request.cache);
  if (hit) return;
  if (rounded) {
    reg.remove<DontShowShapeOutlineHighlight>(shape);
  } else if (!reg.allOf<DontShowShapeOutlineHighlight>(shape)) {
    reg.emplace<DontShowShapeOutlineHighlight>(shape);
  }
}

static void writeRectShape(Out& archive, const RectShape& props) {
  writeVersion(archive, 2);
  writeFloat(archive, "cornerRadiusTL", props.cornerRadiusTL);
  writeFloat(archive, "cornerRadiusTR", props.cornerRadiusTR);
  writeFloat(archive, "cornerRadiusBR", props.cornerRadiusBR);
  writeFloat(archive, "cornerRadiusBL", props.cornerRadiusBL);
}

static void readRectShape(In& archive, RectShape& props) {
  if (readVersion(archive) < 2) {
    // Versions below 2 read no radii, and the explicit zeros clear values that props may already
    // hold from the existing component.
    props.cornerRadiusTL = props.cornerRadiusTR = props.cornerRadiusBR = props.cornerRadiusBL = 0.0f;
  } else {
    props.cornerRadiusTL = readFloat(archive, "cornerRadiusTL");
    props.cornerRadiusTR = readFloat(archive, "cornerRadiusTR");
    props.cornerRadiusBR = readFloat(archive, "cornerRadiusBR");
    props.cornerRadiusBL = readFloat(archive, "cornerRadiusBL");
  }
}

// Bottom-left first: the members do not follow the field order.
void reflectRectShape() {
  const RectShape rect{};
  reflection::MetaComponent<RectShape>("qor/designblocks/RectShape")
      .base<BaseDesignBlockProps>()
      .member<&RectShape::cornerRadiusBL>("cornerRadiusBL", member_limits::openLength(rect.cornerRadiusBL))
      .member<&RectShape::cornerRadiusBR>("cornerRadiusBR", member_limits::openLength(rect.cornerRadiusBR))
      .member<&RectShape::cornerRadiusTL>("cornerRadiusTL", member_limits::openLength(rect.cornerRadiusTL))
      .member<&RectShape::cornerRadiusTR>("cornerRadiusTR", member_limits::openLength(rect.cornerRadiusTR));
}

// scaleCornerRadius stays false because the class scales its four radii in its own overrides.
template <> constexpr ShapeSetup<RectShape> kShapeSetup<RectShapeBlock>{
    .addComponents = addRectComponents, .write = writeRectShape, .read = readRectShape,
    .cutoutOutline = cutoutOutlineOf, .reflectProps = reflectRectShape};
template class ShapeBlock<RectShapeBlock, RectShape>;

std::optional<float> RectShapeBlock::uniformCornerRadius(const ecs::Registry& registry, Entity shape) const {
  const auto* rect = std::as_const(registry).tryGet<RectShape>(shape);
  if (rect == nullptr) return std::nullopt;
  // The comparison is exact: 8, 8, 8, 8 gives 8, while 8, 8, 8, 0 gives no value.
  const bool same = rect->cornerRadiusTL == rect->cornerRadiusTR && rect->cornerRadiusTL == rect->cornerRadiusBR &&
                    rect->cornerRadiusTL == rect->cornerRadiusBL;
  return same ? std::optional<float>(rect->cornerRadiusTL) : std::nullopt;
}

void RectShapeBlock::setUniformCornerRadius(ecs::Registry& registry, Entity shape, float radius, bool announce) const {
  if (!registry.allOf<RectShape>(shape)) return;
  const auto set = [radius](RectShape& s) {
    s.cornerRadiusTL = s.cornerRadiusTR = s.cornerRadiusBR = s.cornerRadiusBL = radius;
  };
  // The unannounced write goes straight into the component; the next updateShapePath still notices
  // it, as the cache compares the radii by value.
  announce ? (void)registry.patch<RectShape>(shape, set) : set(registry.get<RectShape>(shape));
}

}  // namespace qor::designblocks

// Matches the extern template in the header; without this definition the storage's members could
// be missing at link time.
template class qor::ecs::Storage<qor::designblocks::RectShape>;
