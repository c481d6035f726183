/*
 * Gives an existing block the content of a found asset. A transform preset goes straight to the
 * preset code; otherwise the "uri" passes through replaceMedia, which picks the component to
 * write, then refitCrop, then the reset of trim and placeholder state. Checks that can refuse the
 * media run before the first write, so a refused media asset leaves the block as it was. The undo
 * step is recorded last and covers the whole change.
 */
#include "engine/assetapply/asset_to_block_application.h"

#include "engine/assetapply/application_undo_step.h"
#include "engine/assetapply/block_presets.h"
#include "engine/assetapply/default_asset_application.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/blocks/legacy/legacy_props.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/block_checks.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/settings_access.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;

// An asset without a source set gives an empty set. replaceMedia writes that too, so sources of
// the previous media do not survive next to the new URI.
types::SourceSet sourceSetOf(const assets::FindAssetResult& asset) {
  types::SourceSet set;
  if (asset.payload.sourceSet) {
    for (const auto& source : *asset.payload.sourceSet) set.insert(source);
  }
  return set;
}

// Puts the new media where the block keeps its media; refused, changing
// nothing, where its source set is beyond the budget of a block's lists.
Result<void> replaceMedia(ecs::Registry& registry, const settings::QORSettings& settings, ecs::Entity block,
                          const assets::FindAssetResult& asset, const std::string& uri, const std::string& preview) {
  // The branches run by priority: legacy image, image fill, video fill, then the block's own
  // audio. Only the first match is written.
  if (registry.allOf<db::LegacyImage>(block)) {
    registry.patch<db::LegacyImage>(block, [&](db::LegacyImage& image) {
      image.imageFileURI = uri;
      image.previewFileURI = preview;
      image.externalReference = asset.id;
    });
    return {};
  }
  const auto* fill = registry.tryGet<db::Fill>(block);
  // A fill reference can outlive its entity, so a dead one counts as no fill and the audio branch
  // still gets its turn.
  const ecs::Entity fillBlock = fill != nullptr && registry.valid(fill->value) ? fill->value : ecs::nullEntity;
  if (fillBlock != ecs::nullEntity && registry.allOf<db::ImageFill>(fillBlock)) {
    types::SourceSet sources = sourceSetOf(asset);
    // The length is checked before the patch, while nothing has been written yet. The same order
    // holds for the video fill below.
    if (auto refused = settings::checkListLength(settings, "fill/image/sourceSet", sources.size())) return *refused;
    registry.patch<db::ImageFill>(fillBlock, [&](db::ImageFill& image) {
      image.imageFileURI = uri;
      image.previewFileURI = preview;
      image.externalReference = asset.id;
      image.sourceSet = std::move(sources);
    });
  } else if (fillBlock != ecs::nullEntity && registry.allOf<db::VideoFill>(fillBlock)) {
    types::SourceSet sources = sourceSetOf(asset);
    if (auto refused = settings::checkListLength(settings, "fill/video/sourceSet", sources.size())) return *refused;
    if (registry.allOf<db::VideoFillSource>(fillBlock)) {
      registry.remove<db::ErrorState>(fillBlock);
      registry.patch<db::VideoFillSource>(fillBlock, [&](db::VideoFillSource& source) {
        source.currentURI = uri;
        source.thumbnailURI = uri;
      });
    }
    // An error recorded for the old file says nothing about the new one, so it goes before the new
    // URI is written.
    registry.remove<db::ErrorState>(fillBlock);
    registry.patch<db::VideoFill>(fillBlock, [&](db::VideoFill& video) {
      video.fileURI = uri;
      video.sourceSet = std::move(sources);
    });
  } else if (registry.allOf<db::Audio>(block)) {
    registry.remove<db::ErrorState>(block);
    registry.patch<db::Audio>(block, [&](db::Audio& audio) { audio.fileURI = uri; });
  }
  // A block with no place for media also ends here, as a success without a change.
  return {};
}

// Fits the crop to the new content: at once when its size is known, else
// in Cover until the resource has loaded.
void refitCrop(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  // checkScope yields an error when the scope is denied, so a true value means leaving the crop
  // alone. The media has already been replaced by then.
  if (!db::DesignBlockUtils::isCroppable(scene, block) || operations::checkScope(services, block, "layer/crop")) return;
  const auto* current = scene.registry.tryGet<types::ContentFillMode>(block);
  // A block without a fill mode counts as Crop for the later restore, but is not switched to Cover
  // below, since that step needs the component to be present.
  const types::ContentFillMode restore = current ? *current : types::ContentFillMode::Crop;
  // A manual crop was made for the old content's proportions, so it is given up for Cover first.
  // With Crop set, restore stays Crop and is handed on; Cover or Contain blocks skip this step and
  // pass their own mode.
  if (current != nullptr && *current == types::ContentFillMode::Crop) {
    editor::applyContentFillMode(services, scene, block, types::ContentFillMode::Cover, false, false);
  }
  fitCropToNewContent(services, block, uri, restore);
}

}  // namespace

Result<void> defaultApplyAssetToBlock(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                                      ecs::Entity block) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(scene, block)) return std::move(*error);
  if (scene.registry.allOf<db::GeneratedDesignBlockTag>(block)) {
    return makeError(ErrorId::BLOCK_UNKNOWN, {{"block", static_cast<std::int64_t>(ecs::toIntegral(block))}});
  }
  // The preset wins over media: an asset that carries both a preset and a "uri" changes only the
  // geometry.
  if (asset.payload.transformPreset) {
    Result<void> result = applyPresetToBlock(services, block, *asset.payload.transformPreset);
    recordApplicationUndoStep(services);
    return result;
  }
  const auto uri = asset.meta.find("uri");
  if (uri == asset.meta.end()) return makeError(ErrorId::ASSET_URI_META_MISSING);
  const auto preview = asset.meta.find("previewUri");
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // A refusal returns here, before crop, trim, placeholder or history are touched. A missing
  // "previewUri" is passed as an empty text, which clears the old preview of an image.
  QOR_TRY_VOID(replaceMedia(scene.registry, settings, block, asset, uri->second,
                            preview == asset.meta.end() ? "" : preview->second));
  refitCrop(services, block, uri->second);
  // The old offset and length were chosen for the previous media and could lie outside the new
  // one.
  if (scene.registry.allOf<db::Trim>(block)) {
    scene.registry.patch<db::Trim>(block, [](db::Trim& t) {
      t.offset = 0.0;
      t.length = 1.0;
    });
  }
  if (settings::getSettings(services.get<entities::MainEntitiesService>().registry).role == core::EditorRole::Adopter) {
    scene.registry.remove<db::IsPlaceholderTag>(block);
  }
  // Recorded after all the steps above, so that one undo takes back media, crop, trim and
  // placeholder together.
  recordApplicationUndoStep(services);
  return {};
}

}  // namespace qor::assetapply
