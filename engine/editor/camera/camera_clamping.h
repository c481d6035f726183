// The camera clamping requests of a scene: keeping the camera's centre on a
// set of blocks (position) and its zoom within limits measured against the
// zoom at which the blocks fit the view (zoom). The operations check and
// store one request of each kind on the scene entity; the clamping systems
// (camera_clamping_systems.h) apply them every frame.
#pragma once

#include <array>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::editor {

// Screen paddings, then zoomed paddings, each left, top, right, bottom.
// While the page carousel is on this succeeds at once and stores nothing.
// "EDITOR.CAMERA_CLAMP_EMPTY_BLOCKS", the block checks of each target,
// "EDITOR.CAMERA_CLAMP_ACROSS_SCENES", "EDITOR.CAMERA_CLAMP_BLOCKS_WITHOUT_SCENE".
Result<void> enableCameraPositionClamping(core::ServiceRegistry& services, const std::vector<ecs::Entity>& targets,
                                          const std::array<float, 8>& paddings);
Result<bool> isCameraPositionClampingEnabled(core::ServiceRegistry& services, ecs::Entity block);
// "EDITOR.CAMERA_POSITION_CLAMP_NOT_ENABLED" when nothing was removed.
Result<void> disableCameraPositionClamping(core::ServiceRegistry& services, ecs::Entity block);

// A limit of 0 or less leaves its side open; at least one side must be
// limited. "EDITOR.CAMERA_ZOOM_LIMITS_NOT_FINITE",
// "EDITOR.PADDING_NOT_FINITE", the target checks (an empty list:
// "EDITOR.CAMERA_CLAMP_BLOCKS_WITHOUT_SCENE"),
// "EDITOR.CAMERA_ZOOM_CLAMP_LIMITS_INVALID", "EDITOR.CAMERA_ZOOM_CLAMP_LIMITS_ORDER".
// With the page carousel on, the first target is framed at once and the
// root stack's spacing follows the free width of the view.
Result<void> enableCameraZoomClamping(core::ServiceRegistry& services, const std::vector<ecs::Entity>& targets,
                                      float minZoomLimit, float maxZoomLimit, const std::array<float, 4>& paddings);
Result<bool> isCameraZoomClampingEnabled(core::ServiceRegistry& services, ecs::Entity block);
// "EDITOR.CAMERA_ZOOM_CLAMP_NOT_ENABLED" when nothing was removed.
Result<void> disableCameraZoomClamping(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::editor
