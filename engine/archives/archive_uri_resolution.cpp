/*
 * Asks the engine's URI resolver for URIs in two ways and decides which resources an archive may
 * hold. ensureResolvedUri records a status per URI in a shared cache that a caller polls with
 * hasPendingResolution, while resolveUrisAsync gathers the resolved URIs of a whole set and hands
 * them over in one callback. Both go through resolveOne, and their answers keep the shared state
 * alive, so an answer may come during the call or long after it. The map of the second way is what
 * getArchivableUri reads.
 */
#include "engine/archives/archive_uri_resolution.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/uri_resolver_service.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

// What resolveUrisAsync and its outstanding answers share.
struct UriResolveBatchState {
  // Answers still to come; the one that brings it to zero delivers the results.
  std::uint64_t remaining = 0;
  ResolvedUriMap results;
  std::function<void(ResolvedUriMap)> onDone;
};

void resolveOne(core::ServiceRegistry& services, const std::string& uri, uriresolver::ResolveCallback answer) {
  auto& logger = services.get<logger::ILoggerService>();
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  services.get<uriresolver::URIResolverService>().resolve(logger, settings, uri, std::move(answer));
}

}  // namespace

// A URI that failed stays in the cache and is not asked for again. The answer holds its own
// reference to the cache, so the caller may drop its pointer meanwhile.
void ensureResolvedUri(core::ServiceRegistry& services, std::shared_ptr<UriResolveCache>& cache, const std::string& uri) {
  if (!cache) cache = std::make_shared<UriResolveCache>();
  if (cache->contains(uri)) return;
  // The entry exists before the resolver runs: it may answer at once.
  cache->emplace(uri, UriResolveEntry{});
  resolveOne(services, uri, [cache, uri](QORResult<std::string> answer) {
    auto found = cache->find(uri);
    // An entry erased while the resolver ran is not made anew.
    if (found == cache->end()) return;
    // An answer that came but does not parse as a URI counts as Failed, like no answer at all.
    const bool resolved = answer.hasValue() && types::URI::fromString(*answer).hasValue();
    found->second.status = resolved ? UriResolveStatus::Resolved : UriResolveStatus::Failed;
  });
}

// A failed URI no longer waits, and an empty cache has nothing pending.
bool hasPendingResolution(const UriResolveCache& cache) {
  for (const auto& [uri, entry] : cache) {
    if (entry.status == UriResolveStatus::Pending) return true;
  }
  return false;
}

void resolveUrisAsync(core::ServiceRegistry& services, std::unordered_set<std::string> uris,
                      std::function<void(ResolvedUriMap)> onDone) {
  auto state = std::make_shared<UriResolveBatchState>();
  // The full count is set before the first request: with three URIs answered at once it runs 3, 2,
  // 1, 0, while counting up inside the loop would reach zero at the first answer.
  state->remaining = uris.size();
  state->onDone = std::move(onDone);
  // Without a URI no answer would ever bring the count to zero, so the callback is called here.
  if (uris.empty()) {
    auto done = std::move(state->onDone);
    done(ResolvedUriMap{});
    return;
  }
  // The answers keep this plain pointer, so the logger must outlive them.
  auto* logger = &services.get<logger::ILoggerService>();
  for (const std::string& uri : uris) {
    resolveOne(services, uri, [state, uri, logger](QORResult<std::string> answer) {
      if (answer.hasValue()) {
        auto parsed = types::URI::fromString(*answer);
        if (parsed.hasValue()) {
          state->results.try_emplace(uri, std::move(parsed).value());
        } else {
          logger->log(logger::LogLevel::Warning, "URI resolver returned invalid URI for '{}'.", uri);
          state->results.try_emplace(uri, std::nullopt);
        }
      } else {
        logger->log(logger::LogLevel::Warning, "URI resolver failed for '{}': {}", uri, answer.error().getFullMessage());
        state->results.try_emplace(uri, std::nullopt);
      }
      // The callback is moved to a local first, so what it captured is released after the call and
      // not with the last copy of the state.
      if (--state->remaining == 0 && state->onDone) {
        auto done = std::move(state->onDone);
        done(std::move(state->results));
      }
    });
  }
}

void warnLeftOutOfArchive(core::ServiceRegistry& services, const std::string& uri, std::string_view reason) {
  services.get<logger::ILoggerService>().log(logger::LogLevel::Warning, "The resource '{}' is left out of the archive: {}",
                                             uri, reason);
}

std::optional<types::URI> getArchivableUri(core::ServiceRegistry& services, const ResolvedUriMap& resolved,
                                           const std::string& uri) {
  auto found = resolved.find(uri);
  // No warning here: resolveUrisAsync logged one when the resolution failed.
  if (found == resolved.end() || !found->second) return std::nullopt;
  const resource::Resource entry = services.get<resource::ResourceRegistry>().getResource(
      services, uri, resource::ResourceLifetime::Referenced, false);
  // Missing data, data that cannot be read and data of size zero all count as no bytes.
  const bool hasBytes = [&entry] {
    if (!entry.data) return false;
    auto bytes = entry.data->getData();
    return bytes.hasValue() && bytes->size > 0;
  }();
  if (!hasBytes) {
    warnLeftOutOfArchive(services, uri, "it has no bytes.");
    return std::nullopt;
  }
  return found->second;
}

}  // namespace qor::scene::archival
