/*
 * Implements the vector path shape, whose outline comes from path data stored in its props. An
 * outline update first tries to resolve a legacy asset reference held in `path`, then compares the
 * props with the owner's cache, and rebuilds on a mismatch. The path data itself serves as the
 * cache key, so replacing it is enough to cause a rebuild. The update can also change the props:
 * it switches legacy rounding off once the corner radius is edited. Reading and writing handle the
 * document versions, and the setup record connects these functions to the shared template.
 */
#include "engine/designblocks/blocks/shapes/vector_path_shape_block.h"

#include <charconv>
#include <optional>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/shapes/shape_block_members.h"
#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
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
#include "engine/utils/string_utils.h"

namespace qor::designblocks {

namespace {

// A base-10 integer of the whole text, or nothing.
std::optional<float> parseInteger(const std::string& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Parsing must use up the whole text: "120" gives 120, while "120.5" stops at the dot and
  // "120px" at the p, and both give nothing. Empty text, a leading space and a number too large
  // for the type are reported through `error`.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return static_cast<float>(value);
}

// What the outline is built from besides the path data and the size.
std::array<float, 4> outlineParameters(const VectorPath& props) {
  // `updateShapePath` addresses slots 0 and 1 by index and compares the first three, so the order
  // here is part of its logic.
  return {props.cornerRadius, props.useLegacyRounding ? 1.0f : 0.0f,
          props.fillRule == FillRule::NonZero ? 1.0f : 0.0f, 0.0f};
}

}  // namespace

// Puts a ready-made outline into the cache under the box size of the props. A later update whose
// frame equals that box, with the same path, radius, rounding and fill rule, finds a match and
// keeps this outline instead of building one from the path data.
void storeVectorPathOutline(CachedShapePath& cache, const VectorPath& props, gfx::Path outline) {
  outline.setFillRule(props.fillRule == FillRule::NonZero ? gfx::FillRule::Winding : gfx::FillRule::EvenOdd);
  storeShapeCache(cache, props.path, props.width, props.height, 0, outlineParameters(props), std::move(outline));
}

// A vector path's corner handles keep its aspect ratio.
static void addVectorPathComponents(ecs::Registry& registry, Entity entity) {
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{2});
}

void VectorPathBlock::performLegacyAssetLookup(core::ServiceRegistry& services, Entity entity) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  if (!registry.allOf<NeedsLegacyVectorPathAssetLookupTag, VectorPath>(entity)) return;
  // Taken as a copy, since the component's own `path` is overwritten further down.
  const std::string reference = registry.get<VectorPath>(entity).path;
  if (utils::isWhitespace(reference)) return;
  if (auto metadata = findLegacyAsset(services, reference, "vectorPath")) {
    // The path is taken over at once; a size that is missing or not a number
    // keeps the box as it was.
    const auto width = metadata->contains("width") ? parseInteger(metadata->at("width")) : std::nullopt;
    const auto height = metadata->contains("height") ? parseInteger(metadata->at("height")) : std::nullopt;
    registry.patch<VectorPath>(entity, [&](VectorPath& props) {
      props.path = metadata->at("vectorPath");
      if (width) props.width = *width;
      if (height) props.height = *height;
    });
    // Dropping the tag ends the lookup: the next call returns at the first check, and the new path
    // is not mistaken for a reference.
    registry.remove<NeedsLegacyVectorPathAssetLookupTag, PendingState>(entity);
    return;
  }
  // Nothing was found yet. The block counts as pending while the elapsed time is below its
  // timeout: with a value of 5, 4 is still pending and 5 is not. Without a timeout it is not
  // pending at all. The tag stays in either case, so a later update looks again.
  const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(entity);
  if (timeout != nullptr && elapsedEngineTime(services) < timeout->value) {
    registry.emplaceOrReplace<PendingState>(entity);
  } else {
    registry.remove<PendingState>(entity);
  }
}

void VectorPathBlock::updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const {
  // Has to run before the props are fetched, as it may patch them; a path resolved here is then
  // used in this same update.
  performLegacyAssetLookup(services, entity);
  auto& registry = services.get<SceneEntitiesService>().registry;
  const auto* found = std::as_const(registry).tryGet<VectorPath>(entity);
  if (found == nullptr || found->path.empty()) {
    IDesignBlock::updateShapePath(services, entity, request);
    return;
  }
  // Read in place (the path data of an underlayer is a page's worth of
  // glyphs), and copied only where the legacy rounding is turned off.
  const VectorPath* props = found;
  std::optional<VectorPath> asFound;
  const float w = request.frame.dimensions.x;
  const float h = request.frame.dimensions.y;
  bool legacy = props->useLegacyRounding;
  std::array<float, 4> parameters = outlineParameters(*props);
  if (shapeCacheMatches(request.cache, props->path, w, h, 0, parameters, 3)) return;
  // Same path and size but another radius means the radius was edited after the cached outline was
  // built, and that ends legacy rounding. A cached radius of 4 and a new one of 8 switch it off; a
  // first build, or a change of size, leaves it on.
  if (legacy && request.cache.key == props->path && request.cache.size.x == w && request.cache.size.y == h &&
      !(request.cache.parameters[0] == props->cornerRadius)) {
    // The copy is made before the patch, so building does not depend on the component's address
    // afterwards. It still says legacy, which is why `legacy` and `parameters[1]` are corrected by
    // hand. They must agree with the patched component, or the next update would miss the cache
    // and build again.
    props = &asFound.emplace(*found);
    registry.patch<VectorPath>(entity, [](VectorPath& p) { p.useLegacyRounding = false; });
    legacy = false;
    parameters[1] = 0.0f;
  }
  storeShapeCache(request.cache, props->path, w, h, 0, parameters, buildVectorPathOutline(*props, legacy, w, h));
}

void writeVectorPathProps(cereal::JSONOutputArchive& archive, const VectorPath& props) {
  types::jsonfields::writeVersion(archive, 4);
  types::jsonfields::writeString(archive, "path", props.path);
  types::jsonfields::writeFloat(archive, "width", props.width);
  types::jsonfields::writeFloat(archive, "height", props.height);
  types::jsonfields::writeFloat(archive, "cornerRadius", props.cornerRadius);
  types::jsonfields::writeBool(archive, "useLegacyRounding", props.useLegacyRounding);
  // Stored as the enumerator's number, so renumbering `FillRule` would change what documents
  // contain.
  types::jsonfields::writeUint(archive, "fillRule", static_cast<std::uint32_t>(props.fillRule));
}

void readVectorPathProps(cereal::JSONInputArchive& archive, VectorPath& props) {
  // Fields are read into a copy and moved over at the end, so a read that throws midway leaves
  // `props` untouched. Fields a version lacks keep the value they came in with, such as the fill
  // rule before version 4.
  VectorPath next = props;
  const std::int16_t version = types::jsonfields::readVersion(archive);
  next.path = types::jsonfields::readString(archive, "path");
  next.width = types::jsonfields::readFloat(archive, "width");
  next.height = types::jsonfields::readFloat(archive, "height");
  // Version 2 knew a radius but not the flag, so its corners load with legacy rounding. Version 1
  // had neither: its radius becomes 0, and the flag has no effect without a radius.
  if (version >= 3) {
    next.cornerRadius = types::jsonfields::readFloat(archive, "cornerRadius");
    next.useLegacyRounding = types::jsonfields::readBool(archive, "useLegacyRounding");
  } else if (version == 2) {
    next.cornerRadius = types::jsonfields::readFloat(archive, "cornerRadius");
    next.useLegacyRounding = true;
  } else {
    next.cornerRadius = 0.0f;
  }
  if (version >= 4) next.fillRule = types::jsonfields::readEnum(archive, "fillRule", FillRule::NonZero);
  props = std::move(next);
}

// useLegacyRounding stays out of reflection: only the block's documents
// carry it.
void reflectVectorPath() {
  reflection::MetaEnum<FillRule>("qor/designblocks/FillRule")
      .value<FillRule::EvenOdd>("EvenOdd")
      .value<FillRule::NonZero>("NonZero");

  const VectorPath vectorPath{};
  reflection::MetaComponent<VectorPath>("qor/designblocks/VectorPath")
      .base<BaseDesignBlockProps>()
      .member<&VectorPath::path>("path")
      .member<&VectorPath::width>("width", member_limits::openLength(vectorPath.width))
      .member<&VectorPath::height>("height", member_limits::openLength(vectorPath.height))
      .member<&VectorPath::cornerRadius>("cornerRadius", member_limits::openLength(vectorPath.cornerRadius))
      .member<&VectorPath::fillRule>("fillRule");
}

// Must precede the instantiation below, which reads it. With `scaleCornerRadius` set, scaling the
// block by 2 turns a radius of 4 into 8.
template <> constexpr ShapeSetup<VectorPath> kShapeSetup<VectorPathBlock>{
    .addComponents = addVectorPathComponents, .write = writeVectorPathProps, .read = readVectorPathProps,
    .cutoutOutline = cutoutOutlineOf, .outlineFromPathData = true, .scaleCornerRadius = true,
    .reflectProps = reflectVectorPath};
template class ShapeBlock<VectorPathBlock, VectorPath>;

}  // namespace qor::designblocks
