// Applying a page-format preset to an existing block's geometry: a fixed or
// free aspect ratio, the ratio of the block's own content, or a fixed size
// in a design unit.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

// A fixed ratio cuts a block's frame to the largest rectangle of that ratio
// inside its content (the content stays where it is); a page, or a block
// that contains its content, keeps its height instead. Pages need page
// resizing allowed. A fixed size converts a page's scene to its unit and
// resizes the page, or resizes a block by its scene's unit. The marker of
// a fixed ratio or size is set to match the preset.
Result<void> applyPresetToBlock(core::ServiceRegistry& services, ecs::Entity block,
                                const assets::AssetTransformPreset& preset);

}  // namespace qor::assetapply
