#include "engine/export/thumbnail_generator_system.h"

#include "engine/core/service_registry.h"
#include "engine/entities/system_pass.h"
#include "engine/export/thumbnail_generator_service.h"

namespace qor::media {

void ThumbnailGeneratorSystem::update(core::ServiceRegistry& services) const {
  // A thumbnail step draws the scene as an operation does, at a door of
  // the frame's pass.
  const entities::SystemPassDoor door(services);
  if (auto* service = services.getService<ThumbnailGeneratorService>()) service->handlePendingThumbnailRequests(services);
}

}  // namespace qor::media
