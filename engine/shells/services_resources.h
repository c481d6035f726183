// Resource services the main module creates: asynchronous fetching and the
// host's URI resolver. Owed by the resources, URIs and fetching area. Until
// it is built the services hold nothing and fetch nothing.
#pragma once

#include "engine/core/service.h"
#include "engine/shells/shell.h"

namespace qor::logger {
class ILoggerService;
}  // namespace qor::logger

namespace qor::platform {
class PlatformReferenceService;
}  // namespace qor::platform

namespace qor::fetch {

class FetchAsyncService : public core::Service<FetchAsyncService>, public shells::Shell {
 public:
  FetchAsyncService(logger::ILoggerService& /*logger*/, platform::PlatformReferenceService& /*platform*/) {}
};

}  // namespace qor::fetch

namespace qor::uriresolver {

// Resolves URIs through a callback of the host; none is attached yet.
class URIResolverService : public core::Service<URIResolverService>, public shells::Shell {};

}  // namespace qor::uriresolver
