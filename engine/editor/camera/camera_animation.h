// Plays the camera animations that zoom-to-block with animation requests:
// moves each animated camera's position and zoom along the easing curve by
// the wall time since the animation started, and reports its end.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"
#include "engine/model/editor/camera_requests.h"

namespace qor::editor {

// The position side reached at eased progress `e`: the target while the
// start side is undefined, the start while the target side is undefined,
// else the interpolated absolute value.
layout::LayoutValue animatedSide(const layout::LayoutValue& start, const layout::LayoutValue& target, float e);

// Each pass, for every camera with a CameraAnimationRequest: stamps the
// start time, ends an interruptible animation while the left button is down
// or a touch gesture is in progress (the camera stays where it is), else
// writes the eased position and zoom; at the end (progress 0.999999) writes
// the exact target, calls the completion and removes the request.
class CameraAnimationSystem final : public entities::System<CameraAnimationSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
