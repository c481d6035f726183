// Applying a found asset to an existing block the engine's own way: a
// page-format preset changes its geometry; any other asset's "uri" becomes
// the block's media (a legacy image, its image or video fill, its audio),
// after which its crop follows the new content.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

// "BLOCK.UNKNOWN" for a block that is not a live, non-generated design
// block; "ASSET.URI_META_MISSING" for a media asset without "uri". The
// media path never changes a block's or fill's type; a block without
// media keeps it and succeeds. A trim of the block restarts at the source's
// beginning, and an adopter's placeholder stops being one.
Result<void> defaultApplyAssetToBlock(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                                      ecs::Entity block);

}  // namespace qor::assetapply
