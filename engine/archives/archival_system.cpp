#include "engine/archives/archival_system.h"

#include "engine/archives/archival_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/system_pass.h"

namespace qor::scene::archival {

void ArchivalSystem::update(core::ServiceRegistry& services) const {
  auto* service = services.getService<ArchivalService>();
  if (service == nullptr) return;
  ArchivalRequestQueue& queue = service->queue();
  if (queue.isProcessing) return;
  queue.isProcessing = true;
  if (queue.requests.empty()) {
    queue.isProcessing = false;
    return;
  }
  // The front request stays where it is while it runs: callbacks may queue
  // further requests behind it, never before it.
  auto front = queue.requests.begin();
  // A step goes on with the operation that asked for the archive (and may
  // end it), at a door of the frame's pass.
  const entities::SystemPassDoor door(services);
  const bool finished = service->handleArchivalRequest(services, *front);
  if (finished) queue.requests.erase(front);
  queue.isProcessing = false;
}

}  // namespace qor::scene::archival
