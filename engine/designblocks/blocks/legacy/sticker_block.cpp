#include <cereal/archives/json.hpp>
#include <limits>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/legacy/legacy_migration_common.h"
#include "engine/designblocks/base/svg_image_outline.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/legacy_flip_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/json_fields.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

std::optional<gfx::Path> StickerBlock::cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                                     glm::vec2 size) const {
  const auto* sticker = services.get<SceneEntitiesService>().registry.tryGet<LegacySticker>(entity);
  if (sticker == nullptr) return std::nullopt;
  return svgImageOutline(services, sticker->imageFileURI, size.x, size.y);
}

void StickerBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"sticker"});
  registry.emplaceOrReplace<types::ContentFillMode>(entity, types::ContentFillMode::Contain);
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{1.0f});
  registry.emplaceOrReplace<types::DropShadow>(entity);
  registry.emplaceOrReplace<PlaceholderControls>(entity);
  registry.emplaceOrReplace<TimeOffset>(entity, TimeOffset{0.0});
  registry.emplaceOrReplace<Duration>(entity, Duration{std::numeric_limits<double>::infinity()});
}

void StickerBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& /*archive*/,
                             Entity /*entity*/) const {
  utils::abortWithMessage("Legacy blocks should not be serialized any more!");
}

void StickerBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const {
  using namespace types::jsonfields;
  auto& registry = services.get<SceneEntitiesService>().registry;
  LegacySticker props = registry.allOf<LegacySticker>(entity) ? registry.get<LegacySticker>(entity) : LegacySticker{};
  const int v = readVersion(archive);
  if (v >= 8) props.previewFileURI = readString(archive, "previewFileURI");
  bool lookup = false;
  if (v >= 7) {
    props.externalReference = readString(archive, "externalReference");
    props.imageFileURI = readString(archive, "imageFileURI");
  } else {
    props.externalReference = readString(archive, "assetUri");
    lookup = true;
  }
  const float opacity = readFloat(archive, "opacity");
  std::optional<editor::NeedsLegacyFlip> flip;
  if (v <= 5) {
    editor::NeedsLegacyFlip flags;
    flags.flipX = readBool(archive, "flipX");
    flags.flipY = readBool(archive, "flipY");
    flip = flags;
  }
  std::optional<CommonDesignBlockProps> common;
  if (v == 3 || v == 4) {
    common = registry.allOf<CommonDesignBlockProps>(entity) ? registry.get<CommonDesignBlockProps>(entity)
                                                             : CommonDesignBlockProps{};
    common->exportable = readBool(archive, "exportable");
    if (v == 4) common->alwaysOnTop = readBool(archive, "alwaysOnTop");
  }

  registry.emplaceOrReplace<LegacySticker>(entity, std::move(props));
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{opacity});
  if (lookup) {
    registry.getOrEmplace<NeedsLegacyStickerAssetLookupTag>(entity);
    registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(entity,
                                                                assets::LegacyAssetLookupTimeout{legacyLookupDeadline(services)});
  }
  if (flip) registry.emplaceOrReplace<editor::NeedsLegacyFlip>(entity, *flip);
  if (common) registry.emplaceOrReplace<CommonDesignBlockProps>(entity, *common);
}

void StickerBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                    const std::function<void(const std::string&)>& read,
                                    const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<LegacySticker>(entity);
  if (props == nullptr) return;
  if (read) {
    read(props->imageFileURI);
    read(props->previewFileURI);
  }
  if (rewrite) {
    LegacySticker next = *props;
    rewrite(next.imageFileURI);
    rewrite(next.previewFileURI);
    registry.replace<LegacySticker>(entity, std::move(next));
  }
}

void migrateStickerBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  std::vector<Entity> blocks;
  if (auto* storage = registry.findStorage<LegacySticker>()) {
    for (const Entity e : *storage) blocks.push_back(e);
  }
  for (const Entity block : blocks) {
    const LegacySticker sticker = registry.get<LegacySticker>(block);
    registry.remove<LegacySticker>(block);
    retypeAsGraphic(services, entities, block);
    const Entity shape = DesignBlockActions::createBlock(services, "//velmar.qor/shape/rect");
    const Entity fill = DesignBlockActions::createBlock(services, "//velmar.qor/fill/image");
    attachShape(registry, block, shape);
    attachFill(registry, block, fill);
    registry.patch<ImageFill>(fill, [&](ImageFill& image) {
      image.imageFileURI = sticker.imageFileURI;
      image.previewFileURI = sticker.previewFileURI;
      image.externalReference = sticker.externalReference;
    });
    registry.emplaceOrReplace<types::ContentFillMode>(block, types::ContentFillMode::Contain);
    if (registry.allOf<NeedsLegacyStickerAssetLookupTag>(block)) {
      registry.getOrEmplace<NeedsLegacyImageAssetLookupTag>(fill);
      if (const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(block)) {
        registry.emplaceOrReplace<assets::LegacyAssetLookupTimeout>(fill, *timeout);
      }
      registry.remove<NeedsLegacyStickerAssetLookupTag, assets::LegacyAssetLookupTimeout>(block);
    }
  }
}

}  // namespace qor::designblocks
