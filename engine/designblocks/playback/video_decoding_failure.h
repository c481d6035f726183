// A video that loaded but cannot be decoded: its fill is put in the video
// decoding error state and the video's resource fails, so that the error
// stays (a ready resource would clear it) and nobody else waits for frames
// of it. A video read by ranges whose stream failed gets the fetch error
// instead. The decoder's `error` is the reason both keep.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/result/error.h"

namespace qor::editor {

void failVideoDecoding(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity fill,
                       const std::string& uri, const Error& error);

// The reason a decoder's error gives a block and its resource: its message
// without its context and final period.
std::string decodingFailureReason(const Error& error);

}  // namespace qor::editor
