// Waiting for what an export draws: the scene brought up to date outside
// the frame loop at the export's pixel ratio (the offscreen update), the
// loads of the hierarchy's pictures, shaders and tables started, and the
// answer whether the hierarchy is still loading or has failed. An export
// that finds it loading tries again in a later update.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"

namespace qor::exports {

// The offscreen update of the export's scene, then the loads of the image
// fills and effect resources of `block` and its descendants. The pixel
// ratio is the scene's DPI over 72 for a PDF (its pages are drawn at that
// DPI), 1 for every other format.
void prepareHierarchy(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene, types::MimeType mimeType);

// Whether a block of the hierarchy that the export draws is still loading:
// blocks that are not exportable and blocks outside the current playback
// frame do not count, the root always does.
bool isHierarchyLoading(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "ENCODE.CANCELLED_BY_BLOCK_ERROR" naming the first failed block of the
// hierarchy and its reasons; nothing when no block failed.
std::optional<Error> hierarchyFailure(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::exports
