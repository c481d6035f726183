/*
 * Turns the resource behind a URI into a container, either polled through getVideo or delivered to
 * callbacks through requestVideo. Both look in the video cache first, then fetch the resource, try
 * to open it directly and fall back to the demuxer for types it may read. They share one entry per
 * URI, which holds the load state, the waiting callbacks and a background load if there is one. A
 * request that cannot be settled yet stays in its entry, and postUpdate resolves it again until
 * completeEntry runs the callbacks.
 */
#include "engine/media/video_load_service.h"

#include <cctype>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/media/background_container_load.h"
#include "engine/media/container_loading.h"
#include "engine/media/video_demuxing_service.h"
#include "engine/resources/image_decoder.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/video_cache.h"
#include "engine/result/error_cause.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/string_utils.h"

namespace qor::compute {

namespace {

bool isAudio(const resource::Resource& resource) {
  return types::mimeTypeToString(resource.mimeType).starts_with("audio/");
}

// An empty string counts as blank. The cast is needed because isspace is undefined for negative
// char values.
bool isBlank(const std::string& uri) {
  for (const char c : uri) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

gfx::DecodeLimits limitsOf(core::ServiceRegistry& services) {
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without the entities service there are no settings to read, so the default limits apply.
  if (main == nullptr) return {};
  return decodeLimits(settings::getSettings(main->registry), 0);
}

// A cache hit, stamped.
std::shared_ptr<IAVContainer> cached(core::ServiceRegistry& services, const std::string& uri) {
  auto hit = services.get<VideoCache>().get(uri);
  return hit ? *hit : nullptr;
}

}  // namespace

const VideoLoadService::Entry* VideoLoadService::findEntry(const std::string& uri) const {
  auto it = entries_.find(uri);
  return it == entries_.end() ? nullptr : &it->second;
}

// Records a failure in both the entry and the resource registry, and returns the state for the
// caller to report. If the bytes themselves stopped arriving, the provider's own failure replaces
// the given reason.
ResourceStatus VideoLoadService::failUnusable(core::ServiceRegistry& services, const std::string& uri,
                                              const resource::Resource& resource, const std::string& reason) {
  ResourceStatus state = ResourceStatus::of(resource);
  state.state = resource::ResourceState::Failed;
  // A file whose bytes stopped arriving failed to fetch, not to decode.
  if (resource.data && resource.data->hasFailed()) {
    state.error = resource::ResourceError::FetchFailed;
    state.failure = resource.data->failure();
  } else {
    state.error = isAudio(resource) ? resource::ResourceError::AudioDecodingFailed
                                    : resource::ResourceError::VideoDecodingFailed;
    state.failure = utils::withoutFinalPeriod(reason);
  }
  auto& registry = services.get<resource::ResourceRegistry>();
  if (state.error == resource::ResourceError::FetchFailed) {
    // The registry may hold no resource for the URI; then only the entry carries the failure.
    if (auto* entry = registry.findResource(uri)) {
      entry->state = resource::ResourceState::Failed;
      entry->error = state.error;
      entry->failure = state.failure;
    }
  } else {
    // Bytes that do not decode are of no further use.
    registry.failOnContent(uri, state.error, state.failure);
    // Drops only the entry's share of the data; the caller's resource still has its own.
    entries_[uri].resource.data.reset();
  }
  entries_[uri].loadState = state;
  return state;
}

// Meant to be called repeatedly: a result without a value is either a failure or a load still
// going on, as its status tells. Once a container is opened it goes into the cache, where the next
// call looks first.
VideoLoadResult VideoLoadService::getVideo(core::ServiceRegistry& services, const std::string& uri,
                                           resource::ResourceLifetime lifetime, bool reloadFailed) {
  VideoLoadResult result;
  result.uri = uri;
  if (auto container = cached(services, uri)) {
    result.value = container;
    result.status = ResourceStatus::loaded();
    Entry& entry = entries_[uri];
    entry.container = std::move(container);
    entry.loadState = result.status;
    return result;
  }
  // A pending requestVideo owns the entry, so only its state is reported. Going on would poll the
  // same background load and could take the outcome its callbacks are waiting for.
  if (auto it = entries_.find(uri); it != entries_.end() && it->second.loading) {
    result.status = it->second.loadState;
    return result;
  }
  Entry& entry = entries_[uri];
  entry.loading = false;
  entry.lifetime = lifetime;
  entry.reloadFailed = reloadFailed;
  const resource::Resource resource =
      services.get<resource::ResourceRegistry>().getResource(services, uri, lifetime, reloadFailed, true);
  entries_[uri].resource = resource;
  result.status = entries_[uri].loadState = ResourceStatus::of(resource);
  if (resource.state != resource::ResourceState::Ready) return result;
  std::shared_ptr<IAVContainer> container;
  auto direct = openDirect(services, uri, resource);
  if (!direct) {
    // The bytes are ready but the container is not, so the Ready status set above is replaced by a
    // default one.
    result.status = entries_[uri].loadState = ResourceStatus{};
    return result;
  }
  if (direct->hasValue()) {
    container = direct->value();
  } else if (failedOnContent(uri, resource, *direct)) {
    result.status = failUnusable(services, uri, resource, errorChainText(direct->error()));
    return result;
  } else if (!demuxerMayRead(resource.mimeType)) {
    result.status = failUnusable(services, uri, resource, unreadableMediaReason(resource.mimeType));
    return result;
  } else {
    const VideoDemuxingResult demuxed = services.get<VideoDemuxingService>().demuxResource(resource);
    // NotReady means waiting only while the data can still arrive. If the provider has failed, the
    // next check turns the same status into a failure instead of letting callers poll forever.
    if (demuxed.status == VideoDemuxingStatus::NotReady && !(resource.data && resource.data->hasFailed())) {
      result.status = entries_[uri].loadState = ResourceStatus{};
      return result;
    }
    if (demuxed.status != VideoDemuxingStatus::Ready) {
      result.status = failUnusable(services, uri, resource, demuxed.failure);
      return result;
    }
    container = demuxed.container;
  }
  result.value = container;
  entries_[uri].container = container;
  services.get<VideoCache>().add(uri, container);
  return result;
}

// On a cache hit the callback runs before this returns. Otherwise it is queued, and only the first
// request for a URI goes to the registry: three requests during one load make one fetch and three
// callbacks. The fetch under way keeps the lifetime and reloadFailed of the request that started
// it.
void VideoLoadService::requestVideo(core::ServiceRegistry& services, const std::string& uri,
                                    resource::ResourceLifetime lifetime, bool reloadFailed, VideoCallback callback) {
  if (auto container = cached(services, uri)) {
    Entry& entry = entries_[uri];
    entry.container = container;
    entry.loadState = ResourceStatus::loaded();
    callback(std::move(container));
    return;
  }
  Entry& entry = entries_[uri];
  entry.callbacks.push_back(std::move(callback));
  entry.lifetime = lifetime;
  entry.reloadFailed = reloadFailed;
  if (entry.loading) return;
  // Set before the registry is asked, so that an answer arriving within the call can clear it
  // through completeEntry; set afterwards, it would stay on.
  entry.loading = true;
  services.get<resource::ResourceRegistry>().requestResource(
      uri, lifetime,
      [this, &services, uri](const resource::Resource& resource) {
        Entry& e = entries_[uri];
        e.resource = resource;
        e.loadState = ResourceStatus::of(resource);
        if (resource.state == resource::ResourceState::Ready) {
          resolveFromResource(services, uri, resource);
        } else {
          completeEntry(uri, nullptr);
        }
      },
      reloadFailed, true);
}

// An empty result means a background load is still running and the same call must be repeated. The
// first call decides: if wanted gives no bytes, the resource is loaded here and now, otherwise a
// background load starts and later calls only poll it.
std::optional<Result<std::shared_ptr<IAVContainer>>> VideoLoadService::openDirect(core::ServiceRegistry& services,
                                                                                   const std::string& uri,
                                                                                   const resource::Resource& resource) {
  Entry& entry = entries_[uri];
  if (!entry.background) {
    entry.failure.reset();
    auto bytes = BackgroundContainerLoad::wanted(resource);
    if (!bytes) return loadWithoutService(resource, limitsOf(services));
    entry.background = std::make_shared<BackgroundContainerLoad>(resource.mimeType, std::move(*bytes), limitsOf(services));
    // Kept for postUpdate, which is given no services of its own.
    services_ = &services;
  }
  auto outcome = entry.background->poll();
  // An outcome is handed out once; the next call for this URI starts a new load.
  if (outcome) entry.background.reset();
  return outcome;
}

// True only if the type loads without the demuxer and the error is not about bytes that are absent
// or not yet there. The error is then kept in the entry, where videoLoadFailure finds it.
bool VideoLoadService::failedOnContent(const std::string& uri, const resource::Resource& resource,
                                       const Result<std::shared_ptr<IAVContainer>>& direct) {
  if (direct.hasValue() || !loadsWithoutService(resource.mimeType)) return false;
  const Error& error = direct.error();
  if (error.contains(ErrorId::ASSET_RESOURCE_NOT_READY) || error.contains(ErrorId::ASSET_RESOURCE_DATA_UNAVAILABLE)) {
    return false;
  }
  entries_[uri].failure = error;
  return true;
}

// Runs from the registry's callback and again from postUpdate. Each run either ends in
// completeEntry or leaves the entry waiting for the next one.
void VideoLoadService::resolveFromResource(core::ServiceRegistry& services, const std::string& uri,
                                           const resource::Resource& resource) {
  auto direct = openDirect(services, uri, resource);
  // A background load: postUpdate comes back once it has ended.
  if (!direct) return;
  if (direct->hasValue()) {
    // What took a thread to decode is kept for getVideo too.
    if (BackgroundContainerLoad::wanted(resource)) services.get<VideoCache>().add(uri, direct->value());
    completeEntry(uri, direct->value());
    return;
  }
  const bool content = failedOnContent(uri, resource, *direct);
  if (content || !demuxerMayRead(resource.mimeType)) {
    const std::string reason = content ? errorChainText(direct->error()) : unreadableMediaReason(resource.mimeType);
    ResourceStatus state = failUnusable(services, uri, resource, reason);
    // failUnusable has already stored the state with the resource's progress, so it is stored
    // again with the counts at zero.
    state.completed = state.total = 0;
    entries_[uri].loadState = state;
    completeEntry(uri, nullptr);
    return;
  }
  // The callback captures the parameters by reference, so it can only be run while this call
  // lasts.
  services.get<VideoDemuxingService>().demuxResourceWithCallback(resource, [&](VideoDemuxingResult demuxed) {
    if (demuxed.status == VideoDemuxingStatus::Ready && demuxed.container) {
      entries_[uri].awaitingRanges = false;
      completeEntry(uri, demuxed.container);
      return;
    }
    // A file read by ranges waits for its metadata: postUpdate tries again.
    const auto& provider = resource.data;
    if (demuxed.status == VideoDemuxingStatus::NotReady && provider && !provider->hasFailed()) {
      // Keeps the entry, with its callbacks, among those postUpdate resolves again; both final
      // outcomes clear the flag.
      entries_[uri].awaitingRanges = true;
      services_ = &services;
      return;
    }
    entries_[uri].awaitingRanges = false;
    ResourceStatus state = failUnusable(services, uri, resource, demuxed.failure);
    state.completed = state.total = 0;
    state.progressFlag = false;
    entries_[uri].loadState = state;
    completeEntry(uri, nullptr);
  });
}

// Callbacks wait for the entry: its file is read by ranges, or decodes in
// the background.
static bool awaitsHookWork(const VideoLoadService::Entry& entry) {
  // A background load started by getVideo has no callbacks waiting and loading is off, so it does
  // not count: the callers of getVideo poll it themselves.
  return entry.awaitingRanges || (entry.loading && entry.background);
}

bool VideoLoadService::hasHookWork() const {
  // services_ is set when a background load starts or a file waits for its ranges; before that
  // nothing can be pending.
  if (services_ == nullptr) return false;
  for (const auto& entry : entries_) {
    if (awaitsHookWork(entry.second)) return true;
  }
  return false;
}

void VideoLoadService::postUpdate() {
  if (services_ == nullptr) return;
  // URIs and resources are copied out first, because resolving an entry changes it and runs
  // callbacks that may add entries while the map would still be iterated.
  std::vector<std::pair<std::string, resource::Resource>> waiting;
  for (const auto& [uri, entry] : entries_) {
    if (awaitsHookWork(entry)) waiting.emplace_back(uri, entry.resource);
  }
  for (const auto& [uri, resource] : waiting) resolveFromResource(*services_, uri, resource);
}

// A null container means failure; the load state is then left as the caller set it.
void VideoLoadService::completeEntry(const std::string& uri, std::shared_ptr<IAVContainer> container) {
  auto it = entries_.find(uri);
  if (it == entries_.end()) return;
  Entry& entry = it->second;
  entry.loading = false;
  entry.container = container;
  if (container) entry.loadState = ResourceStatus::loaded();
  // The list is moved out and loading cleared before any callback runs, so a callback that
  // requests the same URI again starts a new round and does not alter the list being walked.
  std::vector<VideoCallback> callbacks = std::move(entry.callbacks);
  entry.callbacks.clear();
  for (auto& callback : callbacks) callback(container);
}

VideoLoadResult getVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                                  resource::ResourceLifetime lifetime) {
  // Refused before the service is asked, so a blank URI gets no entry and no fetch.
  if (isBlank(uri)) {
    VideoLoadResult result;
    result.uri = uri;
    result.status.state = resource::ResourceState::Failed;
    result.status.error = resource::ResourceError::Unsupported;
    result.status.failure = "the URI names no file";
    return result;
  }
  // A failed load stays failed: its fetch was tried four times already
  // (resource_loaders.h), and only a forced load asks again.
  return services.get<VideoLoadService>().getVideo(services, uri, lifetime, false);
}

// For a cached or a blank URI the callback runs before this returns, with null for the blank one,
// so callers must be ready for it at once.
void requestVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                           resource::ResourceLifetime lifetime, VideoCallback callback, bool reloadFailed) {
  if (auto container = cached(services, uri)) {
    callback(std::move(container));
    return;
  }
  if (isBlank(uri)) {
    callback(nullptr);
    return;
  }
  services.get<VideoLoadService>().requestVideo(services, uri, lifetime, reloadFailed, std::move(callback));
}

// Gives only errors that failedOnContent recorded. A failed fetch or a demuxer failure is told by
// the load state and yields nothing here, as does a URI without an entry.
std::optional<Error> videoLoadFailure(core::ServiceRegistry& services, const std::string& uri) {
  const auto* entry = services.get<VideoLoadService>().findEntry(uri);
  if (entry == nullptr) return std::nullopt;
  return entry->failure;
}

}  // namespace qor::compute
