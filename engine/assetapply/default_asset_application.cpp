/*
 * Routes an asset by what it carries: a transform preset makes a page, a document type with a URI
 * goes to one of the loaders, and the rest becomes a single new block through createAndFit. A bare
 * URI is first requested so that its media type can be learned. Outcomes are reported through the
 * callback, which may run after defaultApplyAsset has returned, so the deferred lambdas hold
 * copies of what they need and only the services by reference. New blocks then get their crop
 * fitted, at once or when the media has loaded.
 */
#include "engine/assetapply/default_asset_application.h"

#include "engine/assetapply/block_set_placement.h"
#include "engine/assetapply/page_from_preset.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_bounds.h"
#include "engine/operations/block_crop.h"
#include "engine/operations/block_lookup.h"
#include "engine/resources/resource_registry.h"
#include "engine/utils/string_utils.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;

// A missing key and an empty text look the same to the caller; where the difference matters, as
// for "uri", the key itself is looked up.
std::string metaText(const assets::FindAssetResult& asset, const char* key) {
  const auto found = asset.meta.find(key);
  return found == asset.meta.end() ? std::string() : found->second;
}

// The block a new block goes into: the current page, else the first page,
// else the scene.
ecs::Entity chooseParent(core::ServiceRegistry& services, ecs::Entity scene) {
  if (auto page = operations::getCurrentPage(services, scene); page.hasValue()) return page.value();
  // Without a current page the first page is taken, and a scene without pages receives the block
  // directly.
  const std::vector<ecs::Entity> pages = operations::getPages(services);
  if (!pages.empty() && pages.front() != ecs::nullEntity) return pages.front();
  return scene;
}

// Lets the fill of a new croppable block cover its frame: at once when its
// content's size is known, else once its resource has loaded.
void fitNewFill(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  // The block is checked again because createAndFit has already run the caller's callback, which
  // may have removed it.
  if (!scene.registry.valid(block) || !db::DesignBlockUtils::isCroppable(scene, block)) return;
  fitCropToNewContent(services, block, uri, types::ContentFillMode::Crop);
}

AssetBlockTypes readBlockTypes(const assets::FindAssetResult& asset, types::MimeType mimeType,
                               const decltype(AssetBlockTypes::setFont)& setFont) {
  // The values are matched to the fields by position. The first four are all strings, so a changed
  // order in AssetBlockTypes would still compile and mix them up.
  return AssetBlockTypes{metaText(asset, "blockType"), metaText(asset, "shapeType"), metaText(asset, "fillType"),
                         metaText(asset, "kind"), mimeType, setFont};
}

void createAndFit(core::ServiceRegistry& services, const AssetBlockTypes& types, const assets::FindAssetResult& asset,
                  ecs::Entity parent, const ApplyBlockCallback& callback) {
  Result<ecs::Entity> created = createFromAsset(services, types, asset, parent);
  // The caller hears of the block before its crop is fitted, and a failed creation is reported in
  // the same way. Only a created block goes on to the fit.
  callback(created);
  if (created.hasValue()) fitNewFill(services, created.value(), metaText(asset, "uri"));
}

// Loads the engine document the asset names.
void loadDocument(core::ServiceRegistry& services, types::MimeType type, const std::string& uri, ecs::Entity parent,
                  const DocumentLoaders& loaders, const ApplyBlockCallback& callback) {
  switch (type) {
    case types::MimeType::SceneString:
    case types::MimeType::SceneArchive:
      return loaders.loadScene(uri, type == types::MimeType::SceneArchive, callback);
    case types::MimeType::TemplateString:
      // A template yields no entity of its own, so the root scene is looked up after it has been
      // applied and reported as the result.
      return loaders.applyTemplate(uri, [&services, callback](const Result<void>& applied) {
        if (!applied.hasValue()) return callback(applied.error());
        callback(db::DesignBlockUtils::findRootScene(services.get<entities::SceneEntitiesService>()));
      });
    default: {
      const bool archive = type == types::MimeType::BlocksArchive;
      return loaders.loadBlocks(uri, archive,
                                [&services, parent, archive, callback](const Result<std::vector<ecs::Entity>>& loaded) {
                                  if (!loaded.hasValue()) return callback(loaded.error());
                                  // Blocks from an archive are appended as they are, while those
                                  // from a string are scaled and centred in the parent.
                                  callback(placeBlockSet(services, loaded.value(), parent, !archive));
                                });
    }
  }
}

}  // namespace

// Fits the crop again once the media's size can be known. The caller leaves the crop in Cover
// until then.
void resetCropAfterResourceLoaded(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri,
                                  types::ContentFillMode mode) {
  auto refit = [&services, block, mode] {
    // The block may have been deleted while the media was loading.
    if (!services.get<entities::SceneEntitiesService>().registry.valid(block)) return;
    // A refused pass leaves the crop in Cover.
    (void)operations::fitContentFill(services, block, mode, false, false);
  };
  // A video's size is known once its container is open, which may be
  // after its file has loaded (a file read by ranges).
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* fill = registry.valid(block) ? registry.tryGet<db::Fill>(block) : nullptr;
  auto* videos = services.getService<compute::VideoLoadService>();
  // Only a live video fill with a video service at hand takes this way; everything else waits for
  // the plain resource below. The return keeps the fit from being requested twice.
  if (videos != nullptr && fill != nullptr && registry.valid(fill->value) &&
      registry.allOf<db::VideoFillSource>(fill->value)) {
    videos->requestVideo(
        services, uri, resource::ResourceLifetime::Referenced, true,
        [refit](const std::shared_ptr<compute::IAVContainer>&) { refit(); });
    return;
  }
  services.get<resource::ResourceRegistry>().requestResource(
      uri, resource::ResourceLifetime::Referenced, [refit](const resource::Resource&) { refit(); }, false);
}

void fitCropToNewContent(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri,
                         types::ContentFillMode mode) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  // The crop fit below reads the frame as this pass lays it out; a refused
  // pass leaves the crop as it is.
  auto fresh = entities::bringSceneUpToDate(services, true);
  // QOR_TRY cannot be used here, as the function returns nothing to its caller.
  if (!fresh.hasValue()) return;
  const db::LaidOutScene laidOut(*fresh, scene.registry);
  const auto* fill = scene.registry.tryGet<db::Fill>(block);
  if (fill != nullptr && scene.registry.valid(fill->value)) {
    const auto size = layout::fillSourceDimensions(services, scene, fill->value, db::DesignBlockFrame{});
    // An unknown size gets Cover for now, and the wanted mode is applied after loading. With a
    // blank URI there is nothing to wait for, so Cover remains.
    if (!size || size->x <= 0.0f || size->y <= 0.0f) {
      editor::applyContentFillMode(services, scene, laidOut, block, types::ContentFillMode::Cover, false, false);
      if (!utils::isWhitespace(uri)) resetCropAfterResourceLoaded(services, block, uri, mode);
      return;
    }
  }
  // Reached when the size is known, and also when the block has no live fill.
  editor::applyContentFillMode(services, scene, laidOut, block, mode, false, false);
}

void defaultApplyAsset(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                       const DocumentLoaders& loaders, const ApplyBlockCallback& callback) {
  // Handled before the scene is looked up, so a preset does not need an existing scene at this
  // point.
  if (asset.payload.transformPreset) return callback(createPageFromPreset(services, *asset.payload.transformPreset));
  auto& scene = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = db::DesignBlockUtils::findRootScene(scene);
  if (root == ecs::nullEntity || !scene.registry.valid(root)) return callback(makeError(ErrorId::SCENE_MUST_EXIST));
  const ecs::Entity parent = chooseParent(services, root);
  const types::MimeType mimeType =
      types::mimeTypeFromString(metaText(asset, "mimeType")).value_or(types::MimeType::Unknown);
  const bool hasUri = asset.meta.contains("uri");
  const auto number = static_cast<std::int32_t>(mimeType);
  // The check relies on the numeric values of MimeType: reordering that enum would change which
  // types reach loadDocument. Without a URI there is no document to load, and the asset falls
  // through to block creation.
  if (hasUri && number >= 5 && number <= 9) {
    return loadDocument(services, mimeType, asset.meta.at("uri"), parent, loaders, callback);
  }
  AssetBlockTypes types = readBlockTypes(asset, mimeType, loaders.setFont);
  // Any one hint is enough to create the block right away. An asset with neither hint nor URI also
  // goes this way and gets the default block types; only a URI standing alone needs the request
  // below.
  if (mimeType != types::MimeType::Unknown || !types.blockType.empty() || !types.fillType.empty() || !hasUri) {
    return createAndFit(services, types, asset, parent, callback);
  }
  const std::string uri = asset.meta.at("uri");
  // A blank URI is refused here, before a request is made that could not tell its type.
  if (utils::isWhitespace(uri)) return callback(makeError(ErrorId::ASSET_URI_INVALID_BARE, {{"uri", uri}}));
  // The resource's recorded media type decides what to make.
  services.get<resource::ResourceRegistry>().requestResource(
      uri, resource::ResourceLifetime::Referenced,
      [&services, types, asset, parent, callback](const resource::Resource& resource) mutable {
        // The lambda is mutable because it completes its own copy of the types. That copy still
        // has empty block and fill types, so the media type decides both.
        types.mimeType = resource.mimeType;
        createAndFit(services, types, asset, parent, callback);
      },
      false);
}

}  // namespace qor::assetapply
