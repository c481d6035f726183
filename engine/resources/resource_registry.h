// One resource entry per URI text: loads start on the first request, their
// loaders are advanced once per frame, waiting callers are told when a load
// finishes, and finished entries stay as a cache until they are removed or
// evicted. The registry knows no schemes: every load is carried out by the
// loader that createResourceLoader builds for the URI.
//
// A URI that resolves to no loader (ResourceError::Unresolved) is reported
// and not kept, so the next request starts over (after the host installs a
// resolver, say), unless the host's resolver gave the answer: its failure is
// kept like any failed load, until the host installs a resolver again
// (forgetHostAnsweredFailures) or a caller retries. Callers that ask again at
// every frame would otherwise never see it fail, and would ask the host anew
// each time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/signal.h"
#include "engine/resources/resource.h"

namespace qor::resource {

using ResourceCallback = std::function<void(const Resource&)>;

class ResourceRegistry : public core::Service<ResourceRegistry> {
 public:
  // The entry of `uri`, starting the load and advancing it once when there
  // is none. A failed entry is loaded anew when `retryFailed` is set.
  //
  // Every access that finds an entry, and every load that finishes, stamps
  // the entry's lastAccess with the access counter and advances it.
  //
  // A load started with `rangeReads` is for a reader that reads by ranges
  // (the video loader): an HTTP(S) MP4 file may then be ready while the
  // bytes of its media data still stream in (resource_loaders.h).
  Resource getResource(core::ServiceRegistry& services, const std::string& uri, ResourceLifetime lifetime,
                       bool retryFailed, bool rangeReads = false);
  // Calls `callback` once with the finished resource: before returning when
  // the entry has finished, else from a later updatePendingResources.
  void requestResource(const std::string& uri, ResourceLifetime lifetime, ResourceCallback callback, bool retryFailed,
                       bool rangeReads = false);
  // Direct access to the entry; null when there is none.
  Resource* findResource(const std::string& uri);
  // Fails the entry of `uri` for what its bytes hold (`error`, and why in
  // `failure`) and lets the bytes go: nothing reads the bytes of a failed
  // entry (archives leave failed resources out, a retry loads them anew).
  // Nothing happens without an entry.
  void failOnContent(const std::string& uri, ResourceError error, std::string failure = {});
  const std::unordered_map<std::string, Resource>& entries() const { return entries_; }
  // Removes the entry only; a pending load of the URI goes on.
  bool removeResource(const std::string& uri);
  // Replaces any entry of `uri` by a copy of `resource`.
  void setResource(const std::string& uri, const Resource& resource);
  // Removes every entry that is not pending.
  void clearFinishedResources();
  // Cancels every pending Referenced load; its waiting callers receive a
  // failure with ResourceError::Cancelled and `reason` as why.
  void cancelPendingResources(std::string_view reason = {});
  // Removes the failures that the host's resolver answered.
  void forgetHostAnsweredFailures();
  bool hasPendingLoads() const { return !pendingLoaders.empty(); }
  // Whether the load of `uri` still runs: its loader is advanced in every
  // frame until it finishes (also while a failed fetch waits for its retry).
  bool isLoading(const std::string& uri) const { return pendingLoaders.contains(uri); }
  // Advances every pending loader, notifies the finished loads and runs the
  // per-frame update of every data provider. Returns the URIs whose loads
  // finished in this call, in the order their loads started.
  std::vector<std::string> updatePendingResources(core::ServiceRegistry& services);

  // Removes the finished Referenced entries that no counted block uses, as
  // the scene passes tell (entities::ScenePasses::referencedResources).
  // Removes nothing while the blocks' resources cannot be told, nor in an
  // engine without scene passes.
  void evictUnreferencedResources(core::ServiceRegistry& services);
  // The same with the referenced URIs given.
  void evictUnreferencedResources(core::ServiceRegistry& services, const std::unordered_set<std::string>& referenced);
  // Removes finished entries, least recently accessed first, until the
  // bytes they hold are no more than `budget`.
  void evictToMemoryBudget(core::ServiceRegistry& services, std::uint64_t budget);

  // Published with the URI of every load that finishes in
  // updatePendingResources.
  ecs::Signal<void(const std::string&)> resourceFinished;

 private:
  std::unordered_map<std::string, Resource> entries_;
  std::uint64_t accessCounter = 0;
  // A running load and when it started: loads that finish in one frame are
  // told in the order they were asked for (a later scene load replaces an
  // earlier one).
  struct PendingLoad {
    std::unique_ptr<IResourceLoader> loader;
    std::uint64_t started = 0;
  };
  std::uint64_t loadsStarted = 0;
  std::unordered_map<std::string, PendingLoad> pendingLoaders;
  std::unordered_map<std::string, std::vector<ResourceCallback>> pendingCallbacks;
};

// The bytes an entry's data holds: the size of its contiguous data when the
// provider gives it, else the provider's size; 0 without data.
std::uint64_t getResourceSize(const Resource& resource);

}  // namespace qor::resource
