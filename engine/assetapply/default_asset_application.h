// The engine's own way of applying a found asset to the document: a page of
// a preset size, or a new block in the current page (made at once, or once
// the asset's resource has told its media type), whose fill then covers its
// frame.
#pragma once

#include <functional>
#include <string>

#include "engine/assetapply/block_from_asset.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"
#include "engine/types/enums.h"

namespace qor::assetapply {

using ApplyBlockCallback = std::function<void(const Result<ecs::Entity>&)>;

// Answers the new page or block: at once, or, when the resource must load
// first, from a later update. Needs a scene ("SCENE.MUST_EXIST"). Assets
// that name an engine document ("application/qor-...") with a "uri" are not
// loaded here ("SCENE.NOT_IMPLEMENTED"). `setFont` gives new text blocks
// their typeface.
void defaultApplyAsset(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                       const decltype(AssetBlockTypes::setFont)& setFont, const ApplyBlockCallback& callback);

// Fits the block's crop to `mode` once the resource at `uri` has loaded (or
// failed), at once when it is there already.
void resetCropAfterResourceLoaded(core::ServiceRegistry& services, ecs::Entity block, const std::string& uri,
                                  types::ContentFillMode mode);

}  // namespace qor::assetapply
