/*
 * Implements the cutout block on top of the Cutout component, which holds the path text, offset,
 * type and smoothing. Creation and loading both end by removing the blend mode, scaling rewrites
 * the component in place, and drawing asks for the cached paths derived from it. The registry
 * holds the state of each block, so the methods themselves are const and need only the entity.
 */
#include "engine/designblocks/blocks/shapes/cutout_block.h"

#include <cmath>
#include <utility>

#include <cereal/archives/json.hpp>
#include <glm/mat3x3.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/cutout_path_operations.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

Entity CutoutBlock::initializeEntity(const std::string& typeKey, core::ServiceRegistry& services,
                                     const core::EditorRole& role, Entity entity, bool withRenderBlocks) const {
  DesignBlockBase::initializeEntity(typeKey, services, role, entity, withRenderBlocks);
  // Runs after the base initialisation, so a blend mode added there does not survive.
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
  return entity;
}

void CutoutBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<editor::CornerHandleBehavior>(entity, editor::CornerHandleBehavior{2});
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{0, 0, false});
  registry.emplaceOrReplace<PlaceholderControls>(entity, PlaceholderControls{false, false});
  registry.emplaceOrReplace<CachedPaths>(entity);
  // The common props must exist before they are patched. The patch touches alwaysOnTop alone, so
  // other values already set on the entity are kept.
  registry.getOrEmplace<CommonDesignBlockProps>(entity);
  registry.patch<CommonDesignBlockProps>(entity, [](CommonDesignBlockProps& common) { common.alwaysOnTop = true; });
}

void CutoutBlock::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                                    float factor) const {
  IDesignBlock::applyUniformScale(registry, entities, entity, factor);
  // The base class has already been given the factor by now; this check guards only the cutout's
  // own values. NaN, infinity, zero and negative factors leave them unchanged, since zero would
  // collapse the path for good.
  if (!std::isfinite(factor) || factor <= 0.0f) return;
  if (!entities.registry.allOf<Cutout>(entity)) return;
  entities.registry.patch<Cutout>(entity, [factor](Cutout& cutout) {
    // Path data that does not parse is kept as it is.
    if (auto parsed = gfx::parseSvgPathData(cutout.path)) {
      gfx::Path path = std::move(parsed).value();
      // Only the two diagonal entries change, so the path scales about its own origin with no
      // translation: with factor 2, the point (10, 5) moves to (20, 10).
      glm::mat3 scale(1.0f);
      scale[0][0] = factor;
      scale[1][1] = factor;
      path.transform(scale);
      cutout.path = gfx::toSvgPathData(path);
    }
    // Offset and smoothing are lengths like the path's coordinates, so they take the same factor:
    // at factor 2, an offset of 3 becomes 6. This happens even when the path text did not parse.
    cutout.offset *= factor;
    cutout.smoothing *= factor;
  });
}

void CutoutBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const {
  const Cutout* stored = services.get<SceneEntitiesService>().registry.tryGet<Cutout>(entity);
  // An entity without the component is written with default values, so the document has the same
  // fields either way.
  const Cutout cutout = stored != nullptr ? *stored : Cutout{};
  types::jsonfields::writeVersion(archive, kCutoutVersion);
  types::jsonfields::writeString(archive, "path", cutout.path);
  types::jsonfields::writeFloat(archive, "offset", cutout.offset);
  types::jsonfields::writeUint(archive, "type", static_cast<std::uint32_t>(cutout.type));
  types::jsonfields::writeFloat(archive, "smoothing", cutout.smoothing);
}

void CutoutBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                              Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Fields are read into a local copy and stored in the last step. If a read throws halfway, the
  // entity keeps its previous cutout.
  Cutout read = registry.allOf<Cutout>(entity) ? registry.get<Cutout>(entity) : Cutout{};
  const int version = types::jsonfields::readVersion(archive);
  read.path = types::jsonfields::readString(archive, "path");
  read.offset = types::jsonfields::readFloat(archive, "offset");
  read.type = types::jsonfields::readEnum(archive, "type", types::CutoutType::Dashed);
  // A version 1 document gets 0 here, not the smoothing the entity had before loading.
  read.smoothing = version >= 2 ? types::jsonfields::readFloat(archive, "smoothing") : 0.0f;
  registry.emplaceOrReplace<Cutout>(entity, std::move(read));
}

// Repeats the removal done at creation, so a blend mode put on the entity during loading does not
// stay.
void CutoutBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  services.get<SceneEntitiesService>().registry.remove<types::BlendMode>(entity);
}

CachedPaths& CutoutBlock::getCachedPaths(SceneEntitiesService& entities, Entity entity) {
  // Cut lines are offset and smoothed by the drawing layer.
  static const CutoutPathOperations drawingLayer = makeCutoutPathOperations();
  return getCutoutPaths(entities, entity, drawingLayer);
}

}  // namespace qor::designblocks
