/*
 * Turns a video URI into a scene in two stages. createSceneFromVideo parses the URI and requests
 * the container; the completion handler then runs buildVideoScene, which nests page, track and
 * graphic below a new scene and gives the graphic a video fill. Both stages report through the
 * same callback, with an error for an unparsable URI, a missing container or a refused scene.
 * Nothing is created before the container arrives, so a failed load leaves the current scene as it
 * was.
 */
#include "engine/scene/scene_from_video.h"

#include <string>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/media_scene_steps.h"
#include "engine/scene/scene_actions.h"
#include "engine/types/uri.h"

namespace qor::scene {

namespace {

using designblocks::DesignBlockActions::createBlock;

Result<ecs::Entity> buildVideoScene(core::ServiceRegistry& services, const std::string& uri,
                                    const compute::IAVContainer& video) {
  // The size is read only from a container that has a video stream; otherwise 0 stands in for both
  // sides.
  const std::int32_t w = video.hasVideo() ? video.getDisplayWidth() : 0;
  const std::int32_t h = video.hasVideo() ? video.getDisplayHeight() : 0;
  const double d = video.getDuration();
  offerToUploadSource(services, "velmar.video.upload", uri,
                      {{"uri", uri},
                       {"thumbUri", ""},
                       {"kind", "video"},
                       {"fillType", "//velmar.qor/fill/video"},
                       {"width", std::to_string(w)},
                       {"height", std::to_string(h)}});
  designblocks::SceneProps props;
  props.pageFormatId = "custom";
  props.pageDimensions = {float(w), float(h)};
  auto scene = SceneActions::createScene(services, props, false, 0.0f);
  // Returning here hands the caller the error of createScene before any page, track or graphic has
  // been created.
  if (!scene.hasValue()) return scene;
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  const ecs::Entity page = createBlock(services, "//velmar.qor/page");
  registry.emplaceOrReplace<layout::Size>(page, layout::Size(float(w), float(h)));
  designblocks::DesignBlockActions::setDuration(entities, page, d);
  // The tag belongs on the track, which receives it further down, so the page must not carry it as
  // well.
  registry.remove<designblocks::PageDurationSourceTag>(page);
  SceneActions::addPageToScene(entities, scene.value(), page);
  const ecs::Entity track = createBlock(services, "//velmar.qor/track");
  (void)designblocks::DesignBlockActions::addToParent(entities, track, page);
  registry.patch<designblocks::CommonDesignBlockProps>(track, [](auto& p) { p.alwaysOnBottom = true; });
  const ecs::Entity graphic = createBlock(services, "//velmar.qor/graphic");
  const ecs::Entity shape = createBlock(services, "//velmar.qor/shape/rect");
  const ecs::Entity fill = createBlock(services, "//velmar.qor/fill/video");
  designblocks::DesignBlockActions::setShape(entities, graphic, shape, false);
  designblocks::DesignBlockActions::setFill(entities, graphic, fill);
  designblocks::DesignBlockActions::setDuration(entities, graphic, d);
  // The URI goes into both VideoFill and VideoFillSource, so the two components name the same
  // medium.
  registry.patch<designblocks::VideoFill>(fill, [&uri](designblocks::VideoFill& f) { f.fileURI = uri; });
  registry.patch<designblocks::VideoFillSource>(fill, [&uri](designblocks::VideoFillSource& s) {
    s.currentURI = uri;
    s.thumbnailURI = uri;
  });
  (void)designblocks::DesignBlockActions::addToParent(entities, graphic, track);
  // The graphic covers the page exactly: a 1920 by 1080 video gives both that size, with the
  // graphic at 0, 0 of its parent.
  registry.emplaceOrReplace<layout::Size>(graphic, layout::Size(float(w), float(h)));
  registry.emplaceOrReplace<layout::Position>(graphic, layout::Position(0.0f, 0.0f));
  registry.emplaceOrReplace<designblocks::DesignBlockKind>(graphic, designblocks::DesignBlockKind{"video"});
  registry.getOrEmplace<designblocks::PageDurationSourceTag>(track);
  queueZoomToPage(services, page);
  return scene;
}

}  // namespace

void createSceneFromVideo(core::ServiceRegistry& services, const std::string& uri,
                          std::function<void(Result<ecs::Entity>)> callback) {
  auto parsed = types::URI::fromString(uri);
  if (!parsed.hasValue()) {
    // This path calls back before the function returns, so a caller must be ready for the callback
    // during the call itself.
    callback(Error(ErrorId::SCENE_MEDIA_URI_PARSE_FAILED,
                   {{"kind", std::string("video")}, {"reason", parsed.error().getMessageText()}}));
    return;
  }
  // The parsed URI's own text is used from here on, both to load the container and to fill the
  // blocks, so the two cannot differ.
  const std::string medium = parsed.value().toString();
  // The handler owns its copies of the URI and the callback, but holds the services by reference,
  // so the registry must outlive the load.
  compute::requestVideoContainer(
      services, medium, resource::ResourceLifetime::Referenced,
      [&services, uri = medium, callback = std::move(callback)](std::shared_ptr<compute::IAVContainer> video) {
        // A null container is how a failed load arrives here.
        if (!video) {
          callback(Error(ErrorId::SCENE_MEDIA_URI_NOT_FOUND, {{"kind", std::string("video")}, {"uri", uri}}));
          return;
        }
        callback(buildVideoScene(services, uri, *video));
      },
      false);
}

}  // namespace qor::scene
