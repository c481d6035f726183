// A new scene around one video: once its container has loaded, a page of
// the video's size and duration with a track holding one graphic that
// shows the video, the track defining the page's duration.
#pragma once

#include <functional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::scene {

// The callback receives the new scene, or "SCENE.MEDIA_URI_PARSE_FAILED"
// (before returning) / "SCENE.MEDIA_URI_NOT_FOUND"; the current scene stays
// until the video has loaded.
void createSceneFromVideo(core::ServiceRegistry& services, const std::string& uri,
                          std::function<void(Result<ecs::Entity>)> callback);

}  // namespace qor::scene
