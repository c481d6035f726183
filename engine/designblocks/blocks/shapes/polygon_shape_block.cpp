/*
 * Builds the outline of a regular polygon with rounded corners, and reads, writes and reflects its
 * props. The outline goes into the caller's cache, which is matched on frame size, sides, corner
 * radius and rounding mode. Polygons from version 2 documents start with the legacy rounding, and
 * updateShapePath drops it once their radius changes on an otherwise equal outline, so an outline
 * update can write to the component.
 */
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/ecs/meta_range.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

void PolygonShapeBlock::updateShapePath(core::ServiceRegistry& services, Entity entity,
                                        ShapePathRequest request) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* found = std::as_const(registry).tryGet<PolygonShape>(entity);
  if (found == nullptr) {
    IDesignBlock::updateShapePath(services, entity, request);
    return;
  }
  // A copy, because the patch below alters the component. It still holds the old useLegacyRounding
  // afterwards, which is why legacy is passed to buildPolygonOutline on its own.
  const PolygonShape props = *found;
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  bool legacy = props.useLegacyRounding;
  std::array<float, 4> parameters{props.cornerRadius, legacy ? 1.0f : 0.0f, 0.0f, 0.0f};
  if (shapeCacheMatches(request.cache, "polygon", w, h, props.sides, parameters, 2)) return;
  // A corner radius changed on an unchanged outline leaves the old rounding.
  if (legacy && shapeCacheMatches(request.cache, "polygon", w, h, props.sides, parameters, 0) &&
      !(request.cache.parameters[0] == props.cornerRadius)) {
    // The cache still holds the previous radius, which is how the edit shows. With radius 10
    // cached as {10, 1} and 20 now set, {20, 1} misses, size and sides match, and 10 differs from
    // 20, so the flag is cleared and {20, 0} is stored. If the frame size changed as well, the
    // legacy rounding stays.
    registry.patch<PolygonShape>(entity, [](PolygonShape& p) { p.useLegacyRounding = false; });
    legacy = false;
    parameters[1] = 0.0f;
  }
  storeShapeCache(request.cache, "polygon", w, h, props.sides, parameters, buildPolygonOutline(props, legacy, w, h));
}

static void writePolygonShape(cereal::JSONOutputArchive& archive, const PolygonShape& props) {
  types::jsonfields::writeVersion(archive, 3);
  types::jsonfields::writeInt(archive, "sides", props.sides);
  types::jsonfields::writeFloat(archive, "cornerRadius", props.cornerRadius);
  types::jsonfields::writeBool(archive, "useLegacyRounding", props.useLegacyRounding);
}

static void readPolygonShape(cereal::JSONInputArchive& archive, PolygonShape& props) {
  const std::int16_t version = types::jsonfields::readVersion(archive);
  // Read as 64 bits so that a count too large for the 32-bit field reaches the clamp without
  // wrapping.
  props.sides = clampShapeVertexCount(types::jsonfields::readInt64(archive, "sides"));
  if (version >= 3) {
    props.cornerRadius = types::jsonfields::readFloat(archive, "cornerRadius");
    props.useLegacyRounding = types::jsonfields::readBool(archive, "useLegacyRounding");
  } else if (version == 2) {
    props.cornerRadius = types::jsonfields::readFloat(archive, "cornerRadius");
    // Version 2 has a radius but no flag, and its corners keep the legacy rounding.
    props.useLegacyRounding = true;
  } else {
    props.cornerRadius = 0.0f;
  }
}

// useLegacyRounding stays out of reflection: only the block's documents
// carry it. The sides publish the editor's limits and keep the range the
// reader clamps a document's count to.
void reflectPolygonShape() {
  const PolygonShape polygon{};
  reflection::MetaComponent<PolygonShape>("qor/designblocks/PolygonShape")
      .base<BaseDesignBlockProps>()
      .member<&PolygonShape::sides>(
          "sides", reflection::limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", polygon.sides}}),
          ecs::metaRangeBetween(kMinShapeVertexCount, kMaxShapeVertexCount))
      .member<&PolygonShape::cornerRadius>("cornerRadius", member_limits::openLength(polygon.cornerRadius));
}

template <> constexpr ShapeSetup<PolygonShape> kShapeSetup<PolygonShapeBlock>{
    .write = writePolygonShape, .read = readPolygonShape, .cutoutOutline = cutoutOutlineOf, .scaleCornerRadius = true,
    .reflectProps = reflectPolygonShape};
template class ShapeBlock<PolygonShapeBlock, PolygonShape>;

// A polygon has one radius for all its corners, so the result is empty only when the component is
// absent.
std::optional<float> PolygonShapeBlock::uniformCornerRadius(const ecs::Registry& registry, Entity entity) const {
  const auto* polygon = std::as_const(registry).tryGet<PolygonShape>(entity);
  return polygon != nullptr ? std::optional<float>(polygon->cornerRadius) : std::nullopt;
}

void PolygonShapeBlock::setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius,
                                               bool announce) const {
  if (!registry.allOf<PolygonShape>(entity)) return;
  const auto set = [radius](PolygonShape& s) { s.cornerRadius = radius; };
  // patch reports the change to the registry's listeners. The direct write skips that, but
  // updateShapePath compares the radius by value and still rebuilds on its next call.
  announce ? (void)registry.patch<PolygonShape>(entity, set) : set(registry.get<PolygonShape>(entity));
}

}  // namespace qor::designblocks

template class qor::ecs::Storage<qor::designblocks::PolygonShape>;
