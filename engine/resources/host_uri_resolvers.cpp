#include "engine/resources/host_uri_resolvers.h"

#include <utility>

#include "engine/commands/command_queue.h"

namespace qor::uriresolver {

Resolver deferredResolver(commands::CommandQueue& queue, entities::MainEntitiesService& main,
                          std::function<std::string(const std::string&)> resolve) {
  return [queue = &queue, main = &main, resolve = std::move(resolve)](const std::string& uri, ResolveCallback done) {
    queue->defer(commands::ExecuteFunction{[resolve, uri, done = std::move(done)] {
                   QORResult<std::string> resolved(resolve(uri));
                   if (done) done(std::move(resolved));
                 }},
                 *main);
  };
}

}  // namespace qor::uriresolver
