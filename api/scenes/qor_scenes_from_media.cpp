// A new scene around one image or video, once the medium has loaded.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_impl.h"
#include "engine/core/service_registry.h"
#include "engine/scene/scene_from_image.h"
#include "engine/scene/scene_from_video.h"

namespace qor {

namespace {

// Adapts the host's callback to the engine's completion type. The returned function owns the
// callback, so it stays valid however long the medium takes to load.
std::function<void(Result<ecs::Entity>)> toBlockCallback(std::function<void(const QORResult<unsigned int>&)> callback) {
  return [callback = std::move(callback)](Result<ecs::Entity> made) {
    // An empty callback is allowed: the scene is still made and its result is dropped. Calling an
    // empty std::function would throw.
    if (!callback) return;
    if (!made.hasValue()) return callback(QORResult<unsigned int>(made.error()));
    callback(QORResult<unsigned int>(static_cast<unsigned int>(made.value())));
  };
}

}  // namespace

void QORScenesApi::createSceneFromImage(const std::string& url, float dpi, float pixelScaleFactor,
                                        types::SceneLayout layout, float spacing, bool spacingInScreenspace,
                                        std::function<void(const QORResult<unsigned int>&)> callback) {
  // The options are filled by position, so their order must match the fields of
  // SceneFromImageOptions. The two neighbouring floats, dpi and pixelScaleFactor, could be swapped
  // without any complaint from the compiler.
  scene::createSceneFromImage(
      servicesOf(facade()), url,
      scene::SceneFromImageOptions{dpi, pixelScaleFactor, layout, spacing, spacingInScreenspace},
      toBlockCallback(std::move(callback)));
}

void QORScenesApi::createSceneFromVideo(const std::string& url,
                                        std::function<void(const QORResult<unsigned int>&)> callback) {
  // Takes no layout, spacing or dpi, so those choices are left to the engine.
  scene::createSceneFromVideo(servicesOf(facade()), url, toBlockCallback(std::move(callback)));
}

}  // namespace qor
