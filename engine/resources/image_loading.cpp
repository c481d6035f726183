/*
 * Turns a URI into an image by asking the image cache, then the resource registry, then the
 * decoder, stopping at the first step that settles the answer. getImage and peekImage share
 * loadImage and differ in how they record bytes that do not decode. getDecodedImage builds on
 * getImage and goes on to the pixels, while getImageAsync follows a similar path but hands its
 * answer to a callback. The caches and the registry are shared through the ServiceRegistry, so an
 * image stored under its URI by one call serves later ones.
 */
#include "engine/resources/image_loading.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/scale/image.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/background_image_decodes.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/raster_image.h"
#include "engine/resources/resource_failure.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/string_utils.h"

namespace qor::compute {

namespace {

const settings::QORSettings& engineSettings(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry);
}

ResourceStatus failed(resource::ResourceError reason, std::string failure = {}) {
  return ResourceStatus{.state = resource::ResourceState::Failed, .error = reason, .failure = std::move(failure)};
}

}  // namespace

bool isBlankUri(const std::string& uri) {
  // An empty string counts as blank, since all_of is true when there are no characters. The cast
  // is needed because isspace is undefined for negative values, which bytes above 0x7F become
  // where char is signed.
  return std::all_of(uri.begin(), uri.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

namespace {

ImageLoadResult loadImage(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                          int maxSize, bool markFailed) {
  ImageLoadResult result{.uri = uri};
  if (isBlankUri(uri)) {
    result.status = failed(resource::ResourceError::Unsupported);
    return result;
  }
  auto& cache = services.get<ImageCache>();
  // The lookup goes by URI alone, so maxSize has no effect on a hit; it matters only when the
  // decode happens below.
  if (auto hit = cache.get(uri); hit && *hit) {
    result.image = std::move(*hit);
    result.status.state = resource::ResourceState::Ready;
    return result;
  }
  auto& registry = services.get<resource::ResourceRegistry>();
  const resource::Resource loaded = registry.getResource(services, uri, lifetime, false);
  if (loaded.state != resource::ResourceState::Ready) {
    result.status = ResourceStatus::of(loaded);
    return result;
  }
  // Applies to peekImage only. getImage has no use for the note: its failed decode goes to
  // failOnContent, so the registry's entry is failed and the state check above returns first.
  if (!markFailed && cache.isKnownUndecodable(uri, loaded.data.get())) {
    result.status = failed(resource::ResourceError::ImageDecodingFailed);
    return result;
  }
  auto image = decodeImage(services, loaded, engineSettings(services), maxSize);
  if (!image) {
    result.status = failed(resource::ResourceError::ImageDecodingFailed, image.error());
    if (!markFailed) {
      cache.noteUndecodable(uri, loaded.data.get());
    } else {
      registry.failOnContent(uri, resource::ResourceError::ImageDecodingFailed, image.error());
    }
    return result;
  }
  // Copied before addImage takes the pointer by move; *image must not be read after that.
  result.image = *image;
  result.status = ResourceStatus::of(loaded);
  cache.addImage(uri, std::move(*image));
  return result;
}

}  // namespace

ImageLoadResult getImage(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                         int maxSize) {
  return loadImage(services, uri, lifetime, maxSize, true);
}

ImageLoadResult getDecodedImage(core::ServiceRegistry& services, const std::string& uri,
                                resource::ResourceLifetime lifetime, DrawnSize drawn) {
  ImageLoadResult result = getImage(services, uri, lifetime);
  // Only a raster has pixels still to decode here; a missing image or one of another type goes
  // back with the status getImage gave it.
  if (!result.image || result.image->getType() != ImageType::Raster) return result;
  result.image = pictureForDrawnSize(std::static_pointer_cast<RasterImage>(result.image), drawn,
                                     engineSettings(services));
  const auto& picture = static_cast<const RasterImage&>(*result.image).image();
  if (!picture) return result;
  auto* background = services.getService<BackgroundImageDecodes>();
  // When the service is not registered, this check is skipped and bitmap() below has to supply the
  // pixels during this call.
  if (background != nullptr && !background->pixelsReady(uri, picture)) {
    // Decoding on a thread of its own: a later update asks again.
    result.image = nullptr;
    result.status = ResourceStatus{.state = resource::ResourceState::Pending};
    return result;
  }
  if (picture->bitmap() != nullptr) return result;
  services.get<logger::ILoggerService>().log(logger::LogLevel::Error, "Failed to decode image.");
  // The image has to leave the cache as well as fail in the registry: loadImage looks in the cache
  // first, so an entry left there would answer Ready before the failed state was seen.
  services.get<ImageCache>().removeImage(uri);
  const std::string failure = utils::withoutFinalPeriod(picture->decodeError());
  services.get<resource::ResourceRegistry>().failOnContent(uri, resource::ResourceError::ImageDecodingFailed, failure);
  result.image = nullptr;
  result.status = failed(resource::ResourceError::ImageDecodingFailed, failure);
  return result;
}

ImageLoadResult peekImage(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime) {
  return loadImage(services, uri, lifetime, 0, false);
}

bool isImageReady(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime) {
  if (isBlankUri(uri)) return false;
  auto& registry = services.get<resource::ResourceRegistry>();
  // getResource would start a load for an unknown URI, so the entry must exist before it is
  // called. A true result speaks for the bytes only, as nothing is decoded here.
  if (registry.findResource(uri) == nullptr) return false;
  return registry.getResource(services, uri, lifetime, false).state == resource::ResourceState::Ready;
}

void getImageAsync(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                   std::function<void(DecodedImage)> callback) {
  auto& cache = services.get<ImageCache>();
  if (auto hit = cache.get(uri); hit && *hit) {
    callback(std::move(*hit));
    return;
  }
  if (isBlankUri(uri)) {
    callback(std::unexpected(std::string("the URI is empty")));
    return;
  }
  services.get<resource::ResourceRegistry>().requestResource(
      uri, lifetime,
      [&services, &cache, uri, callback = std::move(callback)](const resource::Resource& loaded) {
        // Looks again because another call may have decoded and cached the same URI while the load
        // was running.
        if (auto hit = cache.get(uri); hit && *hit) {
          callback(std::move(*hit));
          return;
        }
        if (loaded.state == resource::ResourceState::Failed) {
          callback(std::unexpected(loaded.failure.empty() ? std::string(resource::resourceErrorText(loaded.error))
                                                          : loaded.failure));
          return;
        }
        auto image = decodeImage(services, loaded, engineSettings(services), 0);
        // The cache gets a copy because the result itself moves on to the callback. A failed
        // decode is not recorded here, neither in the cache nor in the registry, so a later
        // getImage decodes again and marks the entry itself.
        if (image) cache.addImage(uri, *image);
        callback(std::move(image));
      },
      false);
}

}  // namespace qor::compute
