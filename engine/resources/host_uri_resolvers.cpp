/*
 * Turns a host's plain string function into a resolver that answers later from the command queue,
 * and swaps the resolver the URI service holds.
 */
#include "engine/resources/host_uri_resolvers.h"

#include <utility>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/resources/resource_registry.h"

namespace qor::uriresolver {

Resolver deferredResolver(commands::CommandQueue& queue, entities::MainEntitiesService& main,
                          std::function<std::string(const std::string&)> resolve) {
  return [queue = &queue, main = &main, resolve = std::move(resolve)](const std::string& uri, ResolveCallback done) {
    // Copies `resolve` and `uri`: the resolver can be called again, and the caller's string may be
    // gone when the command runs.
    queue->defer(commands::ExecuteFunction{[resolve, uri, done = std::move(done)] {
                   QORResult<std::string> resolved(resolve(uri));
                   if (done) done(std::move(resolved));
                 }},
                 *main);
  };
}

void installHostResolver(core::ServiceRegistry& services, Resolver resolver) {
  services.get<URIResolverService>().setResolver(std::move(resolver));
  // After setResolver, so a repeated request meets the new resolver.
  if (auto* resources = services.getService<resource::ResourceRegistry>()) resources->forgetHostAnsweredFailures();
}

}  // namespace qor::uriresolver
