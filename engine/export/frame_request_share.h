// A thumbnail job's frame request on a video fill: the job keeps one share
// of the state that the request's callback holds, so the fill's request is
// the job's own while that callback (and with it the other share) lives.
#pragma once

#include <memory>

#include "engine/ecs/registry.h"
#include "engine/model/compute/video_fill_image_request.h"

namespace qor::exports {

template <typename State>
bool carriesOwnFrameRequest(ecs::Registry& registry, ecs::Entity fill, const std::shared_ptr<State>& state) {
  return state.use_count() > 1 && registry.valid(fill) && registry.allOf<compute::VideoFillImageRequest>(fill);
}

}  // namespace qor::exports
