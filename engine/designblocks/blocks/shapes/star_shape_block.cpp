/*
 * Implements the star shape: its outline update, its document form, its reflected properties and
 * its corner radius access. The setup record ties the free functions here to the shared
 * `ShapeBlock` template, which calls them for loading, saving, cut-outs and scaling. An outline
 * update reads the props, compares them with the owner's cache and rebuilds through
 * `buildStarOutline` when something differs. Whatever else comes to shape the outline must
 * therefore also enter the cache parameters, or a stale outline would be kept.
 */
#include "engine/designblocks/blocks/shapes/star_shape_block.h"

#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/ecs/meta_range.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

// A star's corner handles keep its aspect ratio.
static void addStarComponents(ecs::Registry& registry, Entity entity) {
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{2});
}

void StarShapeBlock::updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const {
  const auto* found = services.get<SceneEntitiesService>().registry.tryGet<StarShape>(entity);
  if (found == nullptr) {
    IDesignBlock::updateShapePath(services, entity, request);
    return;
  }
  const StarShape props = *found;
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  // The order matters, because the cache compares by position. The first two slots are in use,
  // which is the 2 passed to the match below; a third value would need that number raised as well.
  const std::array<float, 4> parameters{props.innerDiameter, props.cornerRadius, 0.0f, 0.0f};
  // The literal key keeps a star apart from another shape type that was cached with the same size
  // and count. Changing the radius from 0 to 4 alters the second parameter and forces a rebuild,
  // while an unchanged star returns here and keeps its shared path.
  if (shapeCacheMatches(request.cache, "star", w, h, props.points, parameters, 2)) return;
  storeShapeCache(request.cache, "star", w, h, props.points, parameters, buildStarOutline(props, w, h));
}

static void writeStarShape(cereal::JSONOutputArchive& archive, const StarShape& props) {
  types::jsonfields::writeVersion(archive, 2);
  types::jsonfields::writeFloat(archive, "innerDiameter", props.innerDiameter);
  types::jsonfields::writeInt(archive, "points", props.points);
  types::jsonfields::writeFloat(archive, "cornerRadius", props.cornerRadius);
}

static void readStarShape(cereal::JSONInputArchive& archive, StarShape& props) {
  const std::int16_t version = types::jsonfields::readVersion(archive);
  props.innerDiameter = types::jsonfields::readFloat(archive, "innerDiameter");
  // The count is read as 64 bits and clamped before it is narrowed, so a stored 5000000000 becomes
  // 1024 instead of wrapping, and 0 becomes 1.
  props.points = clampShapeVertexCount(types::jsonfields::readInt64(archive, "points"));
  // Documents before version 2 have no radius, so their stars load with sharp corners.
  props.cornerRadius = version >= 2 ? types::jsonfields::readFloat(archive, "cornerRadius") : 0.0f;
}

// The points publish the editor's limits and keep the range the reader
// clamps a document's count to. The "max" of "innerDiameter" is 100 and its
// "step" 1, whatever its default of 0.5.
void reflectStarShape() {
  // The published defaults come from a default-constructed star and so follow the struct. The
  // editor's 3 to 12 is narrower than the accepted range: a document with 40 points keeps its 40.
  const StarShape star{};
  reflection::MetaComponent<StarShape>("qor/designblocks/StarShape")
      .base<BaseDesignBlockProps>()
      .member<&StarShape::innerDiameter>(
          "innerDiameter",
          reflection::limits<float>({{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", star.innerDiameter}}))
      .member<&StarShape::points>(
          "points", reflection::limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", star.points}}),
          ecs::metaRangeBetween(kMinShapeVertexCount, kMaxShapeVertexCount))
      .member<&StarShape::cornerRadius>("cornerRadius", member_limits::openLength(star.cornerRadius));
}

// This specialization has to stand before the instantiation below, whose members read it.
template <> constexpr ShapeSetup<StarShape> kShapeSetup<StarShapeBlock>{
    .addComponents = addStarComponents, .write = writeStarShape, .read = readStarShape,
    .cutoutOutline = cutoutOutlineOf, .scaleCornerRadius = true, .reflectProps = reflectStarShape};
template class ShapeBlock<StarShapeBlock, StarShape>;

std::optional<float> StarShapeBlock::uniformCornerRadius(const ecs::Registry& registry, Entity entity) const {
  const auto* star = std::as_const(registry).tryGet<StarShape>(entity);
  return star != nullptr ? std::optional<float>(star->cornerRadius) : std::nullopt;
}

void StarShapeBlock::setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const {
  if (!registry.allOf<StarShape>(entity)) return;
  const auto set = [radius](StarShape& s) { s.cornerRadius = radius; };
  // Announcing goes through `patch`; otherwise the component is written in place, bypassing it.
  // The cast to void gives both arms of the conditional the same type.
  announce ? (void)registry.patch<StarShape>(entity, set) : set(registry.get<StarShape>(entity));
}

}  // namespace qor::designblocks

// Matches the header's extern declaration, and stands outside the namespace block because the
// template belongs to `qor::ecs`.
template class qor::ecs::Storage<qor::designblocks::StarShape>;
