/*
 * Loads vector path blocks from older documents and turns them into graphic blocks whose path
 * lives on a separate shape block. deserialize reads the fields that the document's version has
 * and writes them as components; postDeserialize then passes the entity to the legacy fill
 * migration. addComponents sets LegacyVectorPathBlockTag, and migrateLegacyVectorPathBlocks works
 * through the storage of that tag, so a block without it is not converted. Serializing such a
 * block aborts, so the conversion has to come before a save.
 */
#include <cereal/archives/json.hpp>
#include <limits>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/legacy/legacy_migration_common.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

std::optional<gfx::Path> LegacyVectorPathBlock::cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                                              glm::vec2 size) const {
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<VectorPath>(entity);
  if (props == nullptr) return std::nullopt;
  return cutoutOutlineOf(*props, size);
}

// getOrEmplace leaves a Fill or tag that is already there as it is, while emplaceOrReplace sets
// the other components back to these starting values.
void LegacyVectorPathBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"shape"});
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{1.0f});
  registry.getOrEmplace<Fill>(entity);
  registry.emplaceOrReplace<types::DropShadow>(entity);
  registry.emplaceOrReplace<DesignBlockEffectsStack>(entity);
  registry.emplaceOrReplace<Blur>(entity, Blur{true, ecs::nullEntity});
  registry.emplaceOrReplace<PlaceholderControls>(entity);
  registry.getOrEmplace<LegacyVectorPathBlockTag>(entity);
  registry.emplaceOrReplace<TimeOffset>(entity, TimeOffset{0.0});
  registry.emplaceOrReplace<Duration>(entity, Duration{std::numeric_limits<double>::infinity()});
}

void LegacyVectorPathBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& /*archive*/,
                                      Entity /*entity*/) const {
  utils::abortWithMessage("Legacy blocks should not be serialized any more!");
}

void LegacyVectorPathBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                        Entity entity) const {
  using namespace types::jsonfields;
  auto& registry = services.get<SceneEntitiesService>().registry;
  // Starts from the entity's current VectorPath, so for versions below 6, which read no size,
  // width and height keep their present values.
  VectorPath path = registry.allOf<VectorPath>(entity) ? registry.get<VectorPath>(entity) : VectorPath{};
  const int v = readVersion(archive);
  const float opacity = readFloat(archive, "opacity");
  path.path = readString(archive, "path");
  // Stays empty outside versions 2 to 4, and CommonDesignBlockProps is then left alone. Version 2
  // reads no alwaysOnTop, which keeps its current value or the default.
  std::optional<CommonDesignBlockProps> common;
  if (v >= 2 && v <= 4) {
    common = registry.allOf<CommonDesignBlockProps>(entity) ? registry.get<CommonDesignBlockProps>(entity)
                                                             : CommonDesignBlockProps{};
    common->exportable = readBool(archive, "exportable");
    if (v >= 3) common->alwaysOnTop = readBool(archive, "alwaysOnTop");
  }
  // Versions 4 and 5 replace the text just read from "path" with "pathKey"; the tag and deadline
  // set further down mark that key as waiting for a lookup.
  const bool lookup = v == 4 || v == 5;
  if (lookup) path.path = readString(archive, "pathKey");
  if (v >= 6) {
    path.width = readFloat(archive, "width");
    path.height = readFloat(archive, "height");
  }
  std::optional<types::Fill> fill;
  // The fill starts as enabled opaque black. Versions up to 6 take a plain color, and 5 and 6 also
  // its enabled flag; 7 and 8 read a whole fill object. Version 4, for example, gives an enabled
  // fill in the stored color, while from version 9 on no types::Fill is written here.
  if (v <= 8) {
    types::Fill value;
    value.enabled = true;
    value.value.type = types::FillValue::FillType::Color;
    value.value.data = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (v <= 6) {
      types::Color color;
      readObject(archive, "color", color);
      value.value.data = color;
      if (v >= 5) value.enabled = readBool(archive, "colorEnabled");
    } else {
      readObject(archive, "fill", value);
    }
    fill = value;
  }
  std::optional<types::Stroke> stroke;
  // Version 8 is the one version that yields both a fill and a stroke, since the two ranges meet
  // there.
  if (v >= 8) {
    stroke = registry.allOf<types::Stroke>(entity) ? registry.get<types::Stroke>(entity) : types::Stroke{};
    readObject(archive, "stroke", *stroke);
  }

  // The registry is changed only from here on, after the last read, so a read that throws leaves
  // the entity's components as they were.
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{opacity});
  registry.emplaceOrReplace<VectorPath>(entity, std::move(path));
  if (common) registry.emplaceOrReplace<CommonDesignBlockProps>(entity, *common);
  if (lookup) {
    registry.getOrEmplace<NeedsLegacyVectorPathAssetLookupTag>(entity);
    registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(entity,
                                                                assets::LegacyAssetLookupTimeout{legacyLookupDeadline(services)});
  }
  if (fill) registry.emplaceOrReplace<types::Fill>(entity, *fill);
  if (stroke) registry.emplaceOrReplace<types::Stroke>(entity, *stroke);
}

void LegacyVectorPathBlock::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  migrateLegacyFillValue(services, entity);
}

void migrateLegacyVectorPathBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  // The entities are gathered first because the loop below removes the tag from each one, which
  // would change the storage during the walk.
  std::vector<Entity> blocks;
  if (auto* storage = registry.findStorage<LegacyVectorPathBlockTag>()) {
    for (const Entity e : *storage) blocks.push_back(e);
  }
  for (const Entity block : blocks) {
    registry.remove<LegacyVectorPathBlockTag>(block);
    retypeAsGraphic(services, entities, block);
    const Entity shape = DesignBlockActions::createBlock(services, "//velmar.qor/shape/vector_path");
    attachShape(registry, block, shape);
    if (const auto* path = std::as_const(registry).tryGet<VectorPath>(block)) {
      VectorPath copy = *path;
      registry.emplaceOrReplace<VectorPath>(shape, std::move(copy));
    }
    if (registry.allOf<NeedsLegacyVectorPathAssetLookupTag>(block) &&
        !registry.allOf<NeedsLegacyVectorPathAssetLookupTag>(shape)) {
      registry.emplace<NeedsLegacyVectorPathAssetLookupTag>(shape);
    }
    // Hands over the deadline set on loading, so the time allowed for the lookup does not start
    // again with the conversion.
    if (const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(block)) {
      registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(shape, *timeout);
    }
    // Comes last because the steps above read these components from the block. Afterwards the path
    // and a pending lookup belong to the shape.
    registry.remove<VectorPath, NeedsLegacyVectorPathAssetLookupTag, assets::LegacyAssetLookupTimeout>(block);
  }
}

}  // namespace qor::designblocks
