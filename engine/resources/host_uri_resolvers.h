// The host's URI resolvers in the form the URI resolver service calls.
#pragma once

#include <functional>
#include <string>

#include "engine/entities/entities_fwd.h"
#include "engine/resources/uri_resolver_service.h"

namespace qor::commands {
class CommandQueue;
}

namespace qor::core {
class ServiceRegistry;
}

namespace qor::uriresolver {

// A synchronous host function run in a command of the next update pass
// (never inside the call that asks), its text the resolution. The queue
// and the entities service must outlive the resolver.
Resolver deferredResolver(commands::CommandQueue& queue, entities::MainEntitiesService& main,
                          std::function<std::string(const std::string&)> resolve);

// Installs `resolver` (an empty one restores the "basePath" rule); the
// failures the former resolver answered go with it, so the next request of
// their URIs asks this one.
void installHostResolver(core::ServiceRegistry& services, Resolver resolver);

}  // namespace qor::uriresolver
