// The engine's own way of applying a found asset to the document: a page of
// a preset size, or a new block in the current page (made at once, or once
// the asset's resource has told its media type), whose fill then covers its
// frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assetapply/block_from_asset.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::assetapply {

using ApplyBlockCallback = std::function<void(const Result<ecs::Entity>&)>;

// The document loads of the engine API that an asset may ask for, by the
// asset's "uri", and its text styling for new text blocks.
struct DocumentLoaders {
  // A scene document (or archive); answers the loaded scene.
  std::function<void(const std::string& uri, bool archive, ApplyBlockCallback done)> loadScene;
  // A blocks document (or archive); answers the loaded blocks, unattached.
  std::function<void(const std::string& uri, bool archive,
                     std::function<void(const Result<std::vector<ecs::Entity>>&)> done)>
      loadBlocks;
  // A scene document applied as a template to the current scene.
  std::function<void(const std::string& uri, std::function<void(const Result<void>&)> done)> applyTemplate;
  decltype(AssetBlockTypes::setFont) setFont;
};

// Answers the new page or block: at once, or, when a document or the
// resource must load first, from a later update. Needs a scene
// ("SCENE.MUST_EXIST"). An asset naming an engine document
// ("application/qor-...") with a "uri" loads it: a scene replaces the
// current one, a template is applied (answering the scene), blocks go into
// the current page (a blocks document fitted and centred there) with the
// first one selected.
void defaultApplyAsset(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                       const DocumentLoaders& loaders, const ApplyBlockCallback& callback);

// Fits the block's crop to `mode` once the resource at `uri` has loaded (or
// failed), at once when it is there already.
void resetCropAfterResourceLoaded(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri,
                                  types::ContentFillMode mode);

// Fits the crop of a croppable block to its new content in `mode`: at once
// when the content's size is known, else in Cover until the resource at
// `uri` has loaded (resetCropAfterResourceLoaded).
void fitCropToNewContent(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri,
                         types::ContentFillMode mode);

}  // namespace qor::assetapply
