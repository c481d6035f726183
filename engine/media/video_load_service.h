// Media containers by URI: the file is fetched through the resource
// registry and opened by the loaders that need no demuxing, else by the
// MP4 demuxing service. getVideo answers a load state that its caller polls
// every frame; requestVideo answers through callbacks. Containers made by
// getVideo are kept in the video cache.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/service.h"
#include "engine/media/av_container.h"
#include "engine/resources/resource.h"
#include "engine/resources/resource_status.h"

namespace qor::compute {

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
  };

  VideoLoadResult getVideo(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                           bool reloadFailed);
  // Calls `callback` exactly once, with the container or null.
  void requestVideo(core::ServiceRegistry& services, const std::string& uri, resource::ResourceLifetime lifetime,
                    bool reloadFailed, VideoCallback callback);

  const Entry* findEntry(const std::string& uri) const;
  // Demuxes again the files read by ranges that callbacks wait for.
  void postUpdate() override;
  // Whether a file read by ranges still waits for its metadata.
  bool hasHookWork() const override;

 private:
  void resolveFromResource(core::ServiceRegistry& services, const std::string& uri, const resource::Resource& resource);
  void completeEntry(const std::string& uri, std::shared_ptr<IAVContainer> container);
  // Marks the URI failed here and in the resource registry.
  ResourceStatus failUnusable(core::ServiceRegistry& services, const std::string& uri, const resource::Resource& resource);

  std::unordered_map<std::string, Entry> entries_;
  core::ServiceRegistry* services_ = nullptr;
};

// The rendering layer's two lookups: the video cache first, else the video
// load service. A blank URI gives no container (state failed, reason
// Unsupported).
VideoLoadResult getVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                                  resource::ResourceLifetime lifetime);
void requestVideoContainer(core::ServiceRegistry& services, const std::string& uri,
                           resource::ResourceLifetime lifetime, VideoCallback callback, bool reloadFailed);

}  // namespace qor::compute
