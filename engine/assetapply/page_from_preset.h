// A new page of a preset size, as a page-format asset describes it.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/assets/asset_records.h"
#include "engine/result/result.h"

namespace qor::assetapply {

// A fixed aspect ratio takes the scene's page width (and keeps its ratio,
// marked as fixed), a free ratio the scene's page dimensions; both need
// page resizing allowed ("EDITOR.PAGE_RESIZE_DISABLED", and for the free
// ratio "EDITOR.PAGE_RESIZE_FIXED_ASPECT_ONLY"). A fixed size converts the
// scene to its design unit first and is marked as fixed. The content's
// aspect ratio makes no page. The page goes into the scene, or into its
// stack when the scene lays its pages out in one.
Result<ecs::Entity> createPageFromPreset(core::ServiceRegistry& services, const assets::AssetTransformPreset& preset);

}  // namespace qor::assetapply
