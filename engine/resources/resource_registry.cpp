/*
 * Keeps one entry per URI and carries its load to an end. getResource takes the first step at
 * once, while requestResource only queues; an unfinished load waits in pendingLoaders until
 * updatePendingResources advances it, stores the outcome and tells the callbacks. Entry, loader
 * and callbacks sit in separate maps under the same URI. Loaders and callbacks may change those
 * maps while they run, so much of the code copies or moves what it needs before calling out.
 */
#include "engine/resources/resource_registry.h"

#include <algorithm>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/resource_loaders.h"

namespace qor::resource {

namespace {

bool isFailed(const Resource& resource) { return resource.state == ResourceState::Failed; }

bool isUnresolvedFailure(const Resource& resource) {
  return resource.state == ResourceState::Failed && resource.error == ResourceError::Unresolved;
}

}  // namespace

// Returns a copy of the entry as it stands, so a caller may get a Pending one and has to ask again
// later. With retryFailed a failed entry is dropped and loaded afresh; without it the old failure
// is returned.
Resource ResourceRegistry::getResource(core::ServiceRegistry& services, const std::string& uri,
                                       ResourceLifetime lifetime, bool retryFailed, bool rangeReads) {
  if (auto found = entries_.find(uri); found != entries_.end()) {
    if (!(retryFailed && isFailed(found->second))) {
      found->second.lastAccess = accessCounter++;
      return found->second;
    }
    entries_.erase(found);
  }
  std::unique_ptr<IResourceLoader> loader = createResourceLoader(uri, false, rangeReads);
  Resource result = loader->process(services, lifetime);
  // A URI that could not be resolved, with no answer from the host, leaves no entry, so the next
  // call tries again.
  if (isUnresolvedFailure(result) && !loader->answeredByHost()) return result;
  if (result.state != ResourceState::Pending) result.lastAccess = accessCounter++;
  // Assigning rather than inserting matters here: process() may itself have reached into the
  // registry and left an entry for this URI.
  entries_.insert_or_assign(uri, result);
  if (result.state == ResourceState::Pending) {
    pendingLoaders.insert_or_assign(uri, PendingLoad{std::move(loader), loadsStarted++});
  }
  return result;
}

// A finished entry answers the callback before this returns. A new load takes no step here, so its
// callback waits for updatePendingResources or a cancellation.
void ResourceRegistry::requestResource(const std::string& uri, ResourceLifetime lifetime, ResourceCallback callback,
                                       bool retryFailed, bool rangeReads) {
  if (auto found = entries_.find(uri); found != entries_.end()) {
    if (!(retryFailed && isFailed(found->second))) {
      found->second.lastAccess = accessCounter++;
      if (found->second.state != ResourceState::Pending) {
        // The callback gets a copy because it may remove the entry it is being told about.
        const Resource copy = found->second;
        if (callback) callback(copy);
      } else {
        pendingCallbacks[uri].push_back(std::move(callback));
      }
      return;
    }
    entries_.erase(found);
  }
  std::unique_ptr<IResourceLoader> loader = createResourceLoader(uri, true, rangeReads);
  Resource fresh;
  fresh.lifetime = lifetime;
  entries_.insert_or_assign(uri, fresh);
  pendingCallbacks[uri].push_back(std::move(callback));
  pendingLoaders.insert_or_assign(uri, PendingLoad{std::move(loader), loadsStarted++});
}

// Null when there is no entry. Unlike getResource, this leaves the access stamp alone.
Resource* ResourceRegistry::findResource(const std::string& uri) {
  auto found = entries_.find(uri);
  return found != entries_.end() ? &found->second : nullptr;
}

// Turns a loaded entry into a failed one when its bytes prove unusable. Lifetime and access stamp
// stay, and the registry lets go of the provider, so the entry then counts as 0 bytes.
void ResourceRegistry::failOnContent(const std::string& uri, ResourceError error, std::string failure) {
  Resource* entry = findResource(uri);
  if (entry == nullptr) return;
  entry->state = ResourceState::Failed;
  entry->error = error;
  entry->failure = std::move(failure);
  entry->data.reset();
}

// Removes the entry alone; a loader or callbacks waiting under the URI stay in their own maps.
bool ResourceRegistry::removeResource(const std::string& uri) { return entries_.erase(uri) > 0; }

void ResourceRegistry::setResource(const std::string& uri, const Resource& resource) {
  entries_.erase(uri);
  entries_.emplace(uri, resource);
}

void ResourceRegistry::clearFinishedResources() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.state != ResourceState::Pending; });
}

void ResourceRegistry::forgetHostAnsweredFailures() {
  // Only a failure the host answered stays in the map as Unresolved.
  std::erase_if(entries_, [](const auto& entry) { return isUnresolvedFailure(entry.second); });
}

// Ends the pending Referenced loads; Persistent ones go on. The waiting callbacks receive a
// Cancelled failure that is never stored as an entry.
void ResourceRegistry::cancelPendingResources(std::string_view reason) {
  // Collected first, since cancelling and calling back can alter the map being walked.
  std::vector<std::string> cancelled;
  for (const auto& [uri, resource] : entries_) {
    if (resource.state == ResourceState::Pending && resource.lifetime == ResourceLifetime::Referenced) {
      cancelled.push_back(uri);
    }
  }
  Resource failure;
  failure.state = ResourceState::Failed;
  failure.error = ResourceError::Cancelled;
  failure.failure = reason;
  failure.lifetime = ResourceLifetime::Referenced;
  for (const auto& uri : cancelled) {
    if (auto loader = pendingLoaders.find(uri); loader != pendingLoaders.end()) {
      // The loader leaves the map before cancel() runs, so a call back into the registry no longer
      // finds it there.
      std::unique_ptr<IResourceLoader> owned = std::move(loader->second.loader);
      pendingLoaders.erase(loader);
      owned->cancel();
    }
    if (auto waiting = pendingCallbacks.find(uri); waiting != pendingCallbacks.end()) {
      std::vector<ResourceCallback> callbacks = std::move(waiting->second);
      pendingCallbacks.erase(waiting);
      for (const auto& callback : callbacks) {
        if (callback) callback(failure);
      }
    }
    entries_.erase(uri);
  }
}

// Works in three phases: advance each load by one step, tell the callers of those that finished,
// then update the providers. Returns the URIs finished in this call.
std::vector<std::string> ResourceRegistry::updatePendingResources(core::ServiceRegistry& services) {
  std::vector<std::string> finished;
  if (!pendingLoaders.empty()) {
    // Each waiting caller gets the resource as its load finished: a callback
    // may run a scene pass whose eviction removes the entries of loads that
    // finished beside it and are yet to be told.
    std::vector<Resource> results;
    std::unordered_set<std::string> answeredByHost;
    // A loader may reach back into the registry (a resolver answering at
    // once, say), so walk a list of the URIs rather than the map itself.
    std::vector<std::pair<std::uint64_t, std::string>> uris;
    uris.reserve(pendingLoaders.size());
    for (const auto& [uri, load] : pendingLoaders) uris.emplace_back(load.started, uri);
    // Sorting by start number advances loads in the order they began.
    std::sort(uris.begin(), uris.end());
    for (const auto& entry : uris) {
      const std::string& uri = entry.second;
      auto loader = pendingLoaders.find(uri);
      // A loader processed earlier in this walk may have caused this one to be removed.
      if (loader == pendingLoaders.end()) continue;
      const ResourceLifetime lifetime = entries_[uri].lifetime;  // recreated (Persistent) when removed
      Resource result = loader->second.loader->process(services, lifetime);
      // A load that finishes counts as an access: what was just loaded is
      // not the first thing the memory budget evicts.
      if (result.state != ResourceState::Pending) result.lastAccess = accessCounter++;
      entries_[uri] = result;
      if (result.state != ResourceState::Pending) {
        if (loader->second.loader->answeredByHost()) answeredByHost.insert(uri);
        pendingLoaders.erase(uri);
        finished.push_back(uri);
        results.push_back(std::move(result));
      }
    }
    // Callbacks run only after all the listed loads have had their step, so they see the outcomes
    // of the whole round.
    for (std::size_t i = 0; i < finished.size(); ++i) {
      const std::string& uri = finished[i];
      const Resource& copy = results[i];
      std::vector<ResourceCallback> callbacks;
      if (auto waiting = pendingCallbacks.find(uri); waiting != pendingCallbacks.end()) {
        // Moved out before calling, so a callback that requests the same URI again adds to a new
        // list, not the one being walked.
        callbacks = std::move(waiting->second);
        pendingCallbacks.erase(waiting);
      }
      resourceFinished.publish(uri);
      for (const auto& callback : callbacks) {
        if (callback) callback(copy);
      }
      // The failure was stored only for the time of the callbacks; dropping it lets a later
      // request resolve the URI anew.
      if (isUnresolvedFailure(copy) && !answeredByHost.contains(uri)) entries_.erase(uri);
    }
  }
  // Providers are collected first: an update may make a callback above
  // remove entries, and must not run while the map is walked.
  std::vector<std::shared_ptr<compute::IResourceDataProvider>> providers;
  for (const auto& entry : entries_) {
    if (entry.second.data) providers.push_back(entry.second.data);
  }
  // The shared pointers keep each provider alive even if an update drops its entry.
  for (const auto& provider : providers) provider->update();
  return finished;
}

// Prefers the size of the bytes at hand and falls back to the size the provider reports when it
// cannot give them; 0 without a provider.
std::uint64_t getResourceSize(const Resource& resource) {
  if (!resource.data) return 0;
  auto data = resource.data->getData();
  if (data.hasValue()) return data->size;
  return resource.data->getSize();
}

Result<types::Data> Resource::getData(core::ServiceRegistry& services, const std::string& uri) {
  constexpr std::string_view bufferPrefix = "buffer://";
  Resource resource;
  if (uri.starts_with(bufferPrefix)) {
    // Read straight from the buffer registry, without an entry.
    auto loader = createResourceLoader(uri, false);
    resource = loader->process(services, ResourceLifetime::Referenced);
  } else {
    // Passing false for retryFailed makes a failed entry keep answering with its failure.
    resource = services.get<ResourceRegistry>().getResource(services, uri, ResourceLifetime::Referenced, false);
  }
  if (resource.state == ResourceState::Pending) return makeError(ErrorId::ASSET_RESOURCE_NOT_READY_AT_URI, {{"uri", uri}});
  if (resource.state == ResourceState::Failed) return makeError(ErrorId::ASSET_RESOURCE_NOT_FOUND_AT_URI, {{"uri", uri}});
  if (!resource.data) return makeError(ErrorId::ASSET_RESOURCE_DATA_NOT_AVAILABLE, {{"uri", uri}});
  auto data = resource.data->getData();
  // A Ready resource can still have a provider that cannot hand over its bytes; the provider's own
  // error is replaced by one naming the URI.
  if (!data.hasValue()) return makeError(ErrorId::ASSET_RESOURCE_DATA_NOT_AVAILABLE, {{"uri", uri}});
  return data;
}

}  // namespace qor::resource
