/*
 * Turns an image URI into a scene with one page that has the image's size and is filled with it.
 * createSceneFromImage checks the options and the URI, loads the image asynchronously and hands
 * the result to buildImageScene, which replaces the document through SceneActions. Since that
 * happens only after a successful load, an error up to then leaves the current document untouched.
 * Errors, like the finished scene, reach the caller through the callback.
 */
#include "engine/scene/scene_from_image.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/media/load_failure_text.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/scene/media_scene_steps.h"
#include "engine/scene/scene_actions.h"
#include "engine/types/uri.h"

namespace qor::scene {

namespace {

using designblocks::DesignBlockActions::createBlock;

// The page dimensions keep fractions, while the asset entry cuts them off: a width of 1920.5 is
// stored as 1920.5 and 1920.
designblocks::SceneProps imageSceneProps(const std::string& uri, float w, float h,
                                         const SceneFromImageOptions& options) {
  designblocks::SceneProps props;
  props.designUnit = types::DesignUnit::Pixel;
  props.fontSizeUnit = types::FontUnit::Point;
  props.dpi = options.dpi;
  props.pixelScaleFactor = options.pixelScaleFactor;
  props.pageFormatId = "custom";
  props.pageDimensions = {w, h};
  props.aspectRatioLock = true;
  props.externalImageAssets = {assets::ImageAsset{uri, uri, uri, static_cast<std::int32_t>(w),
                                                  static_cast<std::int32_t>(h)}};
  props.layout = options.layout;
  props.extendedPanningArea = false;
  return props;
}

// The order matters: createScene clears the old document, so the page and fill can be made only
// after it, and the page needs the scene's layout to find its parent.
Result<ecs::Entity> buildImageScene(core::ServiceRegistry& services, const std::string& uri,
                                    const compute::IImage& image, const SceneFromImageOptions& options) {
  const float w = image.getWidth();
  const float h = image.getHeight();
  // The metadata are texts, with six decimals for the measures: 1920 becomes "1920.000000".
  offerToUploadSource(services, "velmar.image.upload", uri,
                      {{"uri", uri},
                       {"thumbUri", uri},
                       {"kind", "image"},
                       {"fillType", "//velmar.qor/fill/image"},
                       {"width", fmt::format("{:.6f}", w)},
                       {"height", fmt::format("{:.6f}", h)}});
  auto scene = SceneActions::createScene(services, imageSceneProps(uri, w, h, options), options.spacingInScreenspace,
                                         options.spacing);
  if (!scene.hasValue()) return scene;
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity page = createBlock(services, "//velmar.qor/page");
  registry.emplaceOrReplace<layout::Size>(page, layout::Size(w, h));
  // Goes into the stack if createScene made one, which it can do even for the free layout.
  SceneActions::addPageToScene(entities, scene.value(), page);
  const ecs::Entity fill = createBlock(services, "//velmar.qor/fill/image");
  // The fill already names its image when it is attached to the page.
  registry.patch<designblocks::ImageFill>(fill, [&uri](designblocks::ImageFill& f) { f.imageFileURI = uri; });
  designblocks::DesignBlockActions::setFill(entities, page, fill);
  queueZoomToPage(services, page);
  return scene;
}

}  // namespace

std::optional<Error> checkSceneFromImageOptions(const SceneFromImageOptions& options) {
  // As the setters of "scene/dpi", "scene/pixelScaleFactor" and
  // "stack/spacing" refuse them, so that the scene saves and loads again.
  for (const float value : {options.dpi, options.pixelScaleFactor, options.spacing}) {
    // Catches NaN and infinity in the order dpi, pixel scale, spacing, and the first one found is
    // reported. Spacing has no further check here; the other two must also pass the stored bounds
    // below.
    if (!std::isfinite(value)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(value)}});
  }
  if (auto refused = designblocks::checkStoredMember("scene/dpi", "qor/designblocks/SceneProps", "dpi",
                                                     ecs::MetaAny(options.dpi))) {
    return refused;
  }
  return designblocks::checkStoredMember("scene/pixelScaleFactor", "qor/designblocks/SceneProps", "pixelScaleFactor",
                                         ecs::MetaAny(options.pixelScaleFactor));
}

// Refused options and an unreadable URI call the callback before this function returns; the
// outcome of the load comes through the lambda below.
void createSceneFromImage(core::ServiceRegistry& services, const std::string& uri,
                          const SceneFromImageOptions& options, std::function<void(Result<ecs::Entity>)> callback) {
  if (auto refused = checkSceneFromImageOptions(options)) return callback(std::move(*refused));
  auto parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) {
    callback(Error(ErrorId::SCENE_MEDIA_URI_PARSE_FAILED,
                   {{"kind", std::string("image")}, {"reason", parsed.error().getMessageText()}}));
    return;
  }
  // The parsed form, not the text passed in, is used from here on for loading, metadata, fill and
  // error messages.
  const std::string medium = parsed.value().toString();
  // The lambda can run after this function has returned, so it owns copies of the URI and options
  // and takes over the callback. The service registry is held by reference and has to outlive the
  // load.
  compute::getImageAsync(
      services, medium, resource::ResourceLifetime::Referenced,
      [&services, medium, options, callback = std::move(callback)](compute::DecodedImage image) {
        if (!image) {
          // The loader's own error is attached as context to the scene error.
          callback(compute::withContext(
              Error(ErrorId::SCENE_MEDIA_URI_NOT_FOUND, {{"kind", std::string("image")}, {"uri", medium}}),
              image.error()));
          return;
        }
        callback(buildImageScene(services, medium, **image, options));
      });
}

}  // namespace qor::scene
