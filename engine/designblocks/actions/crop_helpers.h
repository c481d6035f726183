// Crop editing: whether a block can be cropped, its uniform crop zoom, and
// keeping a Crop or Cover crop consistent when an edit resizes the frame.
#pragma once

#include <expected>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/up_to_date.h"
#include "engine/types/value_types.h"

namespace qor::designblocks::DesignBlockUtils {

// Stickers never are; a block marked croppable without a fill is; otherwise
// its live fill block must be marked croppable.
bool isCroppable(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The crop's placement of the content in frame pixels (translate by the
// translation times the frame size, rotate, scale) and its uniform zoom.
glm::mat4 cropPlacement(const types::Crop& crop, float width, float height);
float uniformScale(const types::Crop& crop);

// Keeps the crop of a block in Crop or Cover mode consistent when an edit
// changes its frame from the old to the new size: the zoom beyond Cover and
// the content point under the frame centre stay, and the content still
// covers the frame. Sizes that are not positive and finite change nothing.
void adjustCropToFrameResize(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                             ecs::Entity block, float oldWidth, float oldHeight, float newWidth, float newHeight);

}  // namespace qor::designblocks::DesignBlockUtils

namespace qor::editor {

// Whether the block's crop is computed from its frame (a crop in Cover or
// Contain mode): it is current only in a scene brought up to date.
bool cropIsDerived(const ecs::Registry& registry, ecs::Entity block);

// The crop's uniform zoom, min(|scaleX|, |scaleY|); 1 without a crop.
float getCropScaleRatio(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Zooms the crop to `ratio` about the content point under the frame centre
// and ends Cover or Contain. A ratio of 0 or below counts as 1e-7; a ratio
// that is not finite changes nothing.
std::expected<void, std::string> setCropScaleRatio(const entities::UpToDate& fresh, core::ServiceRegistry& services,
                                                   ecs::Entity block, float ratio);

}  // namespace qor::editor
