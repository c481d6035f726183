// Serves the frame requests of video fills (VideoFillImageRequest): each
// pass delivers at most one frame per request, taken from a decoder of the
// request's own, or straight from a container that composes its frames.
// A request ends after its last frame, or with an error through its
// callback when its video does not load or decode, or when the fill is
// given another video meanwhile.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::editor {

void handlePendingVideoImageRequests(core::ServiceRegistry& services);

}  // namespace qor::editor
