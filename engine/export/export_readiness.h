// Waiting for what an export draws: the scene brought up to date outside
// the frame loop (the offscreen pass of the scene passes, without a
// canvas), the loads of the hierarchy's pictures, shaders and tables
// started, and the answer whether the hierarchy is still loading or has
// failed. An export that finds it loading tries again in a later update.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/up_to_date.h"
#include "engine/render/image_fill_loading.h"
#include "engine/result/result.h"
#include "engine/types/mime_type.h"

namespace qor::exports {

// The export's scene brought up to date by the offscreen pass without
// drawing it (the export draws it next, at its own resolution), then the
// loads of the image fills and effect resources of `block` and its
// descendants started.
// The error of a pass refused inside another one. `pictures` says what the
// image fills ask of their pictures (render::loadImageFills): a raster
// export only loads them here and decodes them once it knows the size it
// draws them at. The pass's request names the export's `format`. Answers
// with the witness of the pass, through which the export reads the layout.
Result<entities::UpToDate> prepareHierarchy(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                              types::MimeType format, render::FillPictures pictures);

// Whether a block of the hierarchy that the export draws is still loading:
// blocks that are not exportable and blocks outside the current playback
// frame do not count, the root always does.
bool isHierarchyLoading(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "ENCODE.CANCELLED_BY_BLOCK_ERROR" naming the first failed block of the
// hierarchy and its reasons; nothing when no block failed.
std::optional<Error> hierarchyFailure(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::exports
