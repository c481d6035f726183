#include "engine/scene/scene_from_image.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/model/layout/layout_components.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/scene/scene_actions.h"
#include "engine/types/uri.h"

namespace qor::scene {

namespace {

using designblocks::DesignBlockActions::createBlock;

// Offers the image to the engine's image upload source, so that it is
// listed with the user's own images; an engine without one skips this.
void registerUpload(core::ServiceRegistry& services, const std::string& uri, float w, float h) {
  auto* source = dynamic_cast<assets::LocalAssetSource*>(services.get<assets::AssetRegistry>().find("velmar.image.upload"));
  if (!source) return;
  assets::AssetDefinition asset;
  asset.id = uri;
  asset.meta = {{"uri", uri},
                {"thumbUri", uri},
                {"kind", "image"},
                {"fillType", "//velmar.qor/fill/image"},
                {"width", fmt::format("{:.6f}", w)},
                {"height", fmt::format("{:.6f}", h)}};
  (void)source->addAsset(asset);
}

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

// The camera frames the page at the next update.
void queueZoomToPage(core::ServiceRegistry& services, ecs::Entity page) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const ecs::Entity command = main.create();
  main.emplace<editor::ZoomToBlockCommand>(command, editor::ZoomToBlockCommand{page, {}, false});
  services.get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
}

Result<ecs::Entity> buildImageScene(core::ServiceRegistry& services, const std::string& uri,
                                    const compute::IImage& image, const SceneFromImageOptions& options) {
  const float w = image.getWidth();
  const float h = image.getHeight();
  registerUpload(services, uri, w, h);
  auto scene = SceneActions::createScene(services, imageSceneProps(uri, w, h, options), options.spacingInScreenspace,
                                         options.spacing);
  if (!scene.hasValue()) return scene;
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity page = createBlock(services, "//velmar.qor/page");
  registry.emplaceOrReplace<layout::Size>(page, layout::Size(w, h));
  SceneActions::addPageToScene(entities, scene.value(), page);
  const ecs::Entity fill = createBlock(services, "//velmar.qor/fill/image");
  registry.patch<designblocks::ImageFill>(fill, [&uri](designblocks::ImageFill& f) { f.imageFileURI = uri; });
  designblocks::DesignBlockActions::setFill(entities, page, fill);
  queueZoomToPage(services, page);
  return scene;
}

}  // namespace

void createSceneFromImage(core::ServiceRegistry& services, const std::string& uri,
                          const SceneFromImageOptions& options, std::function<void(Result<ecs::Entity>)> callback) {
  auto parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) {
    callback(Error(ErrorId::SCENE_MEDIA_URI_PARSE_FAILED,
                   {{"kind", std::string("image")}, {"reason", parsed.error().getMessage()}}));
    return;
  }
  const std::string medium = parsed.value().toString();
  compute::getImageAsync(
      services, medium, resource::ResourceLifetime::Referenced,
      [&services, medium, options, callback = std::move(callback)](std::shared_ptr<compute::IImage> image) {
        if (!image) {
          callback(Error(ErrorId::SCENE_MEDIA_URI_NOT_FOUND, {{"kind", std::string("image")}, {"uri", medium}}));
          return;
        }
        callback(buildImageScene(services, medium, *image, options));
      });
}

}  // namespace qor::scene
