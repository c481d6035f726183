/*
 * Fills the thumbnail cache with evenly spaced frames of each video and tells whether a block
 * hierarchy has them all. The check walks the blocks, finds the fills that need decoding and puts
 * a frame request on a fill whose video has no usable cache entry. The request's callback later
 * scales each frame and appends it to the entry, so the caller has to check again until the answer
 * is true. Request and entry are tied by a shared token that shows whether frames can still
 * arrive.
 */
#include "engine/export/video_thumbnail_caches.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/export/thumbnail_pixels.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/media/av_container.h"
#include "engine/media/video_load_service.h"
#include "engine/media/video_thumbnail_cache.h"
#include "engine/model/compute/video_fill_image_request.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/utils/string_utils.h"

namespace qor::exports {

namespace {

using compute::VideoThumbnailCache;
using compute::VideoThumbnails;

// The size a frame of aspect ratio `aspect` is kept at: fitted into
// 512 × 512.
void fitCachedFrame(float aspect, std::int32_t& width, std::int32_t& height) {
  height = kThumbnailRenderLimit;
  width = thumbnailWidth(height, aspect);
  // Height is tried first and width wins if it is too large. At aspect 2 the width passes 512, so
  // the size becomes 512 × trunc(256.5) = 512 × 256. At aspect 2000 the height would be
  // trunc(0.756) = 0, which max lifts to 1.
  if (width > kThumbnailRenderLimit) {
    width = kThumbnailRenderLimit;
    height = std::max(1, std::int32_t(std::trunc(float(kThumbnailRenderLimit) / aspect + 0.5f)));
  }
}

void keepFrame(core::ServiceRegistry& services, const std::string& uri, Result<std::shared_ptr<gfx::Image>> frame,
               const gfx::Matrix& display) {
  auto* cache = services.getService<VideoThumbnailCache>();
  if (cache == nullptr) return;
  auto found = cache->get(uri);
  // The entry is looked up anew for each frame: once a failed frame has erased it, the later
  // frames of that request find nothing and are dropped.
  if (!found || !*found) return;
  if (!frame.hasValue()) return cache->erase(uri);
  const DisplayedSize shown = displayedSize(*frame.value(), display);
  // Written as a negated "greater than" so that NaN is refused along with zero and negative sizes,
  // before the division below.
  if (!(shown.width > 0.0f) || !(shown.height > 0.0f)) return cache->erase(uri);
  std::int32_t width = 0, height = 0;
  fitCachedFrame(shown.width / shown.height, width, height);
  clampThumbnailSize(services, width, height);
  auto surface = renderFrame(frame.value(), display, width, height);
  std::shared_ptr<gfx::Image> image = surface.hasValue() ? surface.value()->makeImageSnapshot() : nullptr;
  if (!image) return cache->erase(uri);
  (*found)->images.push_back(std::move(image));
}

// Asks for the 16 frames of the video of `uri` through `fill`.
void generateVideoThumbnails(core::ServiceRegistry& services, VideoThumbnailCache& cache, ecs::Registry& registry,
                             ecs::Entity fill, const std::string& uri, const compute::IAVContainer* container) {
  if (container == nullptr) return;
  // Each frame is taken from the middle of its share of the video: for 32 seconds the step is 2,
  // giving the times 1, 3, 5 and so on up to 31.
  const double step = container->getDuration() / double(VideoThumbnails::kCount);
  compute::VideoFillImageRequest request;
  request.numberOfFrames = std::int32_t(VideoThumbnails::kCount);
  request.timeBegin = step * 0.5;
  request.timeStep = step;
  // Only the callback keeps this token alive after the function returns; the cache entry merely
  // observes it. When the request goes away with its callback, the token expires and an incomplete
  // entry can be told from one still being filled.
  auto making = std::make_shared<const int>(0);
  request.callback = [services = &services, uri, making](Result<std::shared_ptr<gfx::Image>> frame,
                                                         const gfx::Matrix& display, std::int32_t) {
    keepFrame(*services, uri, std::move(frame), display);
  };
  registry.emplace<compute::VideoFillImageRequest>(fill, std::move(request));
  auto thumbnails = std::make_shared<VideoThumbnails>();
  thumbnails->making = making;
  cache.put(uri, std::move(thumbnails));
}

// The video fill drawn by `block` that needs decoding, or null; `uri` and
// `container` (null while it is not loaded) tell its video.
ecs::Entity decodedVideoFill(core::ServiceRegistry& services, ecs::Registry& registry, ecs::Entity block,
                             std::string& uri, std::shared_ptr<compute::IAVContainer>& container) {
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  if (fill == nullptr || !registry.valid(fill->value)) return ecs::nullEntity;
  const ecs::Entity video = fill->value;
  if (!registry.allOf<designblocks::VideoFill>(video) || registry.allOf<designblocks::ErrorState>(video)) {
    return ecs::nullEntity;
  }
  const auto* source = registry.tryGet<designblocks::VideoFillSource>(video);
  if (source == nullptr || utils::isWhitespace(source->currentURI)) return ecs::nullEntity;
  // Set before the remaining checks, so uri may be filled in even when null is returned; callers
  // go by the returned entity.
  uri = source->currentURI;
  const compute::VideoLoadResult loaded = compute::getVideoContainer(services, uri, resource::ResourceLifetime::Referenced);
  // A video that failed to load has no frames to wait for: the fill is
  // drawn as it fails, whether or not its error state is set yet.
  if (!loaded.value && loaded.status.state == resource::ResourceState::Failed) return ecs::nullEntity;
  container = loaded.value;
  // Frame sequences (GIF, animated PNG, Lottie) draw their own frames.
  if (container && container->hasVideo() && !container->hasEncodedVideo()) return ecs::nullEntity;
  return video;
}

}  // namespace

bool areVideoThumbnailCachesInHierarchyComplete(core::ServiceRegistry& services, ecs::Entity block) {
  auto* cache = services.getService<VideoThumbnailCache>();
  if (cache == nullptr) return true;
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& registry = entities.registry;
  bool ready = true;
  // The walk goes on after a fill that is not ready, so one call starts the work for every video
  // it can.
  designblocks::DesignBlockUtils::visitHierarchy(entities, block, [&](ecs::Entity, ecs::Entity entity) {
    std::string uri;
    std::shared_ptr<compute::IAVContainer> container;
    const ecs::Entity fill = decodedVideoFill(services, registry, entity, uri, container);
    if (fill == ecs::nullEntity) return;
    auto found = cache->get(uri);
    // A complete entry is ready, an incomplete one with a live token is waited for, and an
    // incomplete one with an expired token is made again. Two fills of the same video share the
    // entry, so the second does not ask for the frames twice.
    if (found && *found && ((*found)->complete() || !(*found)->making.expired())) {
      if (!(*found)->complete()) ready = false;
      return;
    }
    ready = false;
    // A fill that already carries a frame request, whoever put it there, is left alone; a later
    // check tries again.
    if (!registry.allOf<compute::VideoFillImageRequest>(fill)) {
      generateVideoThumbnails(services, *cache, registry, fill, uri, container.get());
    }
  });
  return ready;
}

}  // namespace qor::exports
