// Framing a block with the camera of its scene: queued as a command whose
// answer comes in a later update, at once, or as a camera animation. Every
// form switches zoom auto-fit off for the scene first.
#pragma once

#include <functional>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/camera/camera_maths.h"
#include "engine/ecs/entity.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/result/result.h"

namespace qor::editor {

// Queues a zoom-to-block command; `done` hears its answer in a later
// update, or at once for an unknown block ("BLOCK.UNKNOWN") or a padding
// that is not finite ("EDITOR.PADDING_NOT_FINITE"). The block carries
// PageCarouselTemporaryDisabledTag while the command is pending.
void zoomToBlock(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                 std::function<void(Result<void>)> done);

// Frames the block at once (after the systems ran once when `updateFirst`).
// "EDITOR.ZOOM_NO_CAMERA" when the block's scene has no camera.
Result<void> immediateZoomToBlock(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                                  bool updateFirst, bool withPageDecorations);

// What an animated zoom to a block takes besides the block and paddings.
struct CameraAnimationOptions {
  double duration = 0.5;
  animation::AnimationEasing easing = animation::AnimationEasing::EaseInOut;
  bool interruptible = true;
  bool withPageDecorations = true;
};

// Starts a camera animation to the framing of the block; an animation the
// camera is playing ends first (its completion runs). `onComplete` runs
// when the new animation ends, is interrupted or is replaced.
Result<void> zoomToBlockWithAnimation(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                                      const CameraAnimationOptions& options, std::function<void()> onComplete);

}  // namespace qor::editor
