// A new scene around one video, once the video has loaded.
#include <utility>

#include "api/qor.h"
#include "api/qor_impl.h"
#include "engine/core/service_registry.h"
#include "engine/scene/scene_from_video.h"

namespace qor {

void QOR::createSceneFromVideo(const std::string& url, std::function<void(const QORResult<unsigned int>&)> callback) {
  scene::createSceneFromVideo(impl_->services, url, [callback = std::move(callback)](Result<ecs::Entity> made) {
    if (!callback) return;
    if (!made.hasValue()) return callback(QORResult<unsigned int>(made.error()));
    callback(QORResult<unsigned int>(static_cast<unsigned int>(made.value())));
  });
}

}  // namespace qor
