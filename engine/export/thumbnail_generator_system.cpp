#include "engine/export/thumbnail_generator_system.h"

#include "engine/core/service_registry.h"
#include "engine/export/thumbnail_generator_service.h"

namespace qor::media {

void ThumbnailGeneratorSystem::update(core::ServiceRegistry& services) const {
  if (auto* service = services.getService<ThumbnailGeneratorService>()) service->handlePendingThumbnailRequests(services);
}

}  // namespace qor::media
