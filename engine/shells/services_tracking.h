// Usage tracking. Owed by the export encoding, thumbnails and usage tracking
// area. Until it is built the service holds nothing and sends nothing; once
// built it must send nothing unless the host has set an endpoint.
#pragma once

#include "engine/core/service.h"
#include "engine/core/shell.h"

namespace qor::platform {
class IPlatformService;
}  // namespace qor::platform

namespace qor::fetch {
class FetchAsyncService;
}  // namespace qor::fetch

namespace qor::storage {
class StorageService;
}  // namespace qor::storage

namespace qor::tracking {

class TrackingService : public core::Service<TrackingService>, public shells::Shell {
 public:
  TrackingService(platform::IPlatformService& /*platform*/, fetch::FetchAsyncService& /*fetch*/,
                  storage::StorageService& /*storage*/) {}
};

}  // namespace qor::tracking
