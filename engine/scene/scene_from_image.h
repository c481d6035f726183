// A new scene around one image: once the image has loaded, a page of the
// image's size filled with it, framed by the camera at the next update.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/model/types/component_values.h"

namespace qor::scene {

struct SceneFromImageOptions {
  float dpi = 300.0f;
  float pixelScaleFactor = 1.0f;
  types::SceneLayout layout = types::SceneLayout::Free;
  float spacing = 0.0f;
  bool spacingInScreenspace = false;
};

// Nothing when the scene the options give saves and loads again, else the
// refusal the setters give: "BLOCK.VALUE_NOT_FINITE" for a DPI, pixel scale
// factor or spacing that is NaN or infinite, "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE"
// for a DPI or a pixel scale factor of 0 or less.
std::optional<Error> checkSceneFromImageOptions(const SceneFromImageOptions& options);

// The callback receives the new scene, or the refusal of the options or
// "SCENE.MEDIA_URI_PARSE_FAILED" (before returning) / "SCENE.MEDIA_URI_NOT_FOUND"; the current scene stays
// until the image has loaded. The image is offered to the image upload
// source when the engine has one.
void createSceneFromImage(core::ServiceRegistry& services, const std::string& uri,
                          const SceneFromImageOptions& options, std::function<void(Result<ecs::Entity>)> callback);

}  // namespace qor::scene
