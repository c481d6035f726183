// Adding a file to a fill's source set: the file is loaded to learn its pixel
// size, then stored as one more rendition of the fill's picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "api/qor.h"
#include "api/fills_effects/qor_fill_sources.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/media/av_container.h"
#include "engine/media/load_failure_text.h"
#include "engine/media/video_load_service.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/resources/compute_image.h"
#include "engine/resources/image_loading.h"
#include "engine/resources/resource.h"
#include "engine/types/value_types.h"

namespace qor {

namespace {

// A pixel size as a whole number, truncated toward zero; 0 for sizes that
// are not finite or not positive.
std::uint32_t wholePixels(float size) {
  if (!(size > 0.0f) || !std::isfinite(size)) return 0;
  if (size >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(size);
}

// The block must still be a live image fill when its image arrives: it may
// have been destroyed, or the key may have named another fill's source set.
std::optional<Error> notAnImageFill(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return error;
  if (!entities.registry.allOf<designblocks::ImageFill>(toEntity(block))) {
    return Error(ErrorId::BLOCK_IMAGE_FILL_UNSUPPORTED);
  }
  return std::nullopt;
}

// The entries of the set `current` once `source` is added, in place of the
// source of its width, if any.
std::size_t entriesWith(const types::SourceSet& current, const types::Source& source) {
  return current.size() + (current.contains(source) ? 0 : 1);
}

}  // namespace

QORResult<void> QORMediaApi::addImageFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                                        std::function<void(const QORResult<void>&)> completion) {
  // The read only proves that the key names a readable source set.
  if (auto current = facade().getSourceSet(block, key); !current.hasValue()) {
    completion(QORResult<void>(current.error()));
    return {};
  }
  auto& services = servicesOf(facade());
  if (auto error = notAnImageFill(services.get<entities::SceneEntitiesService>(), block)) {
    completion(QORResult<void>(std::move(*error)));
    return {};
  }
  compute::getImageAsync(
      services, uri, resource::ResourceLifetime::Referenced,
      [&services, &api = facade(), block, uri, completion = std::move(completion)](compute::DecodedImage decoded) {
        if (!decoded) {
          completion(QORResult<void>(compute::withContext(Error(ErrorId::BLOCK_IMAGE_LOAD_FAILED),
                                                          compute::failureText(decoded.error(), uri))));
          return;
        }
        const std::shared_ptr<compute::IImage> image = std::move(*decoded);
        auto& entities = services.get<entities::SceneEntitiesService>();
        if (auto error = notAnImageFill(entities, block)) {
          completion(QORResult<void>(std::move(*error)));
          return;
        }
        const types::Source source{uri, wholePixels(image->getWidth()), wholePixels(image->getHeight())};
        const auto& current = entities.registry.get<designblocks::ImageFill>(toEntity(block)).sourceSet;
        if (auto refused = checkListLength(api, "fill/image/sourceSet", entriesWith(current, source))) {
          return completion(QORResult<void>(std::move(*refused)));
        }
        bool wasEmpty = false;
        entities.registry.patch<designblocks::ImageFill>(toEntity(block), [&](designblocks::ImageFill& fill) {
          fill.sourceSet.erase(source);  // the source of the same width, if any
          // Replacing the only source counts as a first one.
          wasEmpty = fill.sourceSet.empty();
          fill.sourceSet.insert(source);
        });
        if (wasEmpty) refitConnectedBlocks(services, block);
        completion(QORResult<void>());
      });
  return {};
}

QORResult<void> QORMediaApi::addVideoFileURIToSourceSet(Block block, const std::string& key, const std::string& uri,
                                                        std::function<void(const QORResult<void>&)> completion) {
  if (auto current = facade().getSourceSet(block, key); !current.hasValue()) {
    completion(QORResult<void>(current.error()));
    return {};
  }
  auto& services = servicesOf(facade());
  compute::requestVideoContainer(
      services, uri, resource::ResourceLifetime::Referenced,
      [&services, &api = facade(), block, uri,
       completion = std::move(completion)](std::shared_ptr<compute::IAVContainer> video) {
        if (!video || !video->hasVideo()) {
          completion(QORResult<void>(Error(ErrorId::BLOCK_VIDEO_LOAD_FAILED)));
          return;
        }
        auto& entities = services.get<entities::SceneEntitiesService>();
        if (auto error = isInvalid(entities, block)) return completion(QORResult<void>(std::move(*error)));
        const ecs::Entity e = toEntity(block);
        if (!entities.registry.allOf<designblocks::VideoFill, designblocks::VideoFillSource>(e)) {
          return completion(QORResult<void>(Error(ErrorId::BLOCK_TARGET_NOT_A_VIDEO_FILL)));
        }
        const types::Source source{uri, std::uint32_t(std::max(video->getDisplayWidth(), 0)),
                                   std::uint32_t(std::max(video->getDisplayHeight(), 0))};
        const auto& current = entities.registry.get<designblocks::VideoFill>(e).sourceSet;
        if (auto refused = checkListLength(api, "fill/video/sourceSet", entriesWith(current, source))) {
          return completion(QORResult<void>(std::move(*refused)));
        }
        entities.registry.patch<designblocks::VideoFill>(e, [&](designblocks::VideoFill& fill) {
          fill.sourceSet.erase(source);
          fill.sourceSet.insert(source);
        });
        completion(QORResult<void>());
      },
      false);
  return {};
}

}  // namespace qor
