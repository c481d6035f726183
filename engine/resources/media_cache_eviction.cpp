/*
 * Drops entries from the image, video and typeface caches, either for one URI or all at once. Each
 * cache is looked up with has() first, so an engine set up without one of them can still call both
 * functions; a new media cache needs a line in each.
 */
#include "engine/resources/media_cache_eviction.h"

#include "engine/core/service_registry.h"
#include "engine/resources/image_cache.h"
#include "engine/resources/typeface_cache.h"
#include "engine/resources/video_cache.h"

namespace qor::compute {

void evictMediaCaches(core::ServiceRegistry& services, const std::string& uri) {
  if (services.has<ImageCache>()) services.get<ImageCache>().removeImage(uri);
  if (services.has<VideoCache>()) services.get<VideoCache>().remove(uri);
  if (services.has<SkTypefaceCache>()) services.get<SkTypefaceCache>().remove(uri);
}

void clearMediaCaches(core::ServiceRegistry& services) {
  if (services.has<ImageCache>()) services.get<ImageCache>().clearImages();
  if (services.has<VideoCache>()) services.get<VideoCache>().clear();
  if (services.has<SkTypefaceCache>()) services.get<SkTypefaceCache>().clear();
}

}  // namespace qor::compute
