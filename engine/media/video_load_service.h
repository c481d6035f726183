// Media containers by URI: the file is fetched through the resource
// registry and opened by the loaders that need no demuxing, else by the
// MP4 demuxing service. getVideo answers a load state that its caller polls
// every frame; requestVideo answers through callbacks. Containers made by
// getVideo are kept in the video cache.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"
#include "engine/media/av_container.h"
#include "engine/resources/resource.h"
#include "engine/resources/resource_status.h"

namespace qor::compute {

class BackgroundContainerLoad;

struct VideoLoadResult {
  std::shared_ptr<IAVContainer> value;
  std::string uri;
  ResourceStatus status;
};

using VideoCallback = std::function<void(std::shared_ptr<IAVContainer>)>;

class VideoLoadService : public core::Service<VideoLoadService> {
 public:
  struct Entry {
    resource::Resource resource;
    ResourceStatus loadState;
    std::shared_ptr<IAVContainer> container;
    std::vector<VideoCallback> callbacks;
    bool loading = false;
    resource::ResourceLifetime lifetime = resource::ResourceLifetime::Persistent;
    bool reloadFailed = false;
    // A file read by ranges whose metadata has not arrived yet.
    bool awaitingRanges = false;
    // A large GIF or animated PNG decoding on a thread of its own.
    std::shared_ptr<BackgroundContainerLoad> background;
    // Why the last load of a file that needs no demuxer failed.
    std::optional<Error> failure;
  };

  VideoLoadResult getVideo(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                           bool reloadFailed);
  // Calls `callback` exactly once, with the container or null.
  void requestVideo(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                    bool reloadFailed, VideoCallback callback);

  const Entry* findEntry(const std::string& uri) const;
  // Demuxes again the files read by ranges that callbacks wait for, and
  // looks after the background loads they wait for.
  void postUpdate() override;
  // Whether a file read by ranges still waits for its metadata, or a
  // background load for its end.
  bool hasHookWork() const override;

 private:
  // The container of a ready resource that needs no demuxer: at once, or
  // once its background load has ended; nothing while that runs.
  std::optional<Result<std::shared_ptr<IAVContainer>>> openDirect(core::ServiceRegistry& services,
                                                                   const std::string& uri,
                                                                   const resource::Resource& resource);
  // Whether `direct` failed on the file's own content (a GIF, WAV... that
  // does not decode), so that the MP4 demuxer is not tried; keeps the error.
  bool failedOnContent(const std::string& uri, const resource::Resource& resource,
                       const Result<std::shared_ptr<IAVContainer>>& direct);
  void resolveFromResource(core::ServiceRegistry& services, const std::string& uri, const resource::Resource& resource);
  void completeEntry(const std::string& uri, std::shared_ptr<IAVContainer> container);
  // Marks the URI failed here and in the resource registry: a file whose
  // bytes stopped arriving as a failed fetch, any other as a file that
  // does not decode, for `reason` (a sentence's final period dropped).
  ResourceStatus failUnusable(core::ServiceRegistry& services, const std::string& uri, const resource::Resource& resource,
                              const std::string& reason);

  std::unordered_map<std::string, Entry> entries_;
  core::ServiceRegistry* services_ = nullptr;
};

// The rendering layer's two lookups: the video cache first, else the video
// load service. A blank URI gives no container (state failed, reason
// Unsupported). The synchronous lookup, which callers repeat every frame,
// leaves a failed load failed; the request loads it again when asked to.
VideoLoadResult getVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                                  resource::ResourceLifetime lifetime);
void requestVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                           resource::ResourceLifetime lifetime, VideoCallback callback, bool reloadFailed);
// Why the last load of the URI failed, when its file needs no demuxer and
// did not decode ("UTILS.GIF_PARSE_FAILED"...).
std::optional<Error> videoLoadFailure(core::ServiceRegistry& services, const std::string& uri);

}  // namespace qor::compute
