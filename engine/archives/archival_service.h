// The archival service: a first-in, first-out queue of archive saves and
// loads, advanced by the archival system (archival_system.h) a few steps per
// frame, so that resources stream into an archive in chunks and a
// downloading archive is read entry by entry, without threads of its own.
//
// Only the request at the front advances: at most 4 state steps per frame.
// Every failure reaches the request's callback as
// "SCENE.ARCHIVAL_REQUEST_FAILED" with the failing step's text as
// "reason"; a loaded archive's own result (from memory) reaches it
// unchanged. Requests still queued when the service goes are dropped
// without their callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "engine/archives/archival_request.h"
#include "engine/archives/archive_buffer_ownership.h"
#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/entities/connection_disposable.h"

namespace qor::scene::archival {

struct ArchivalRequestQueue {
  std::list<ArchivalRequest> requests;
  // Set while the system advances the front request.
  bool isProcessing = false;
};

class ArchivalService : public core::Service<ArchivalService> {
 public:
  ArchivalService();
  ~ArchivalService() override;
  void postUpdate() override {}
  // A queued request advances in the passes to come.
  bool hasHookWork() const override { return !queue_->requests.empty(); }

  // Each queues a request and returns its id (from one counter of the
  // process, the first 1); nothing else happens before the next frame.
  std::uint32_t saveSceneAsync(core::ServiceRegistry& services, ecs::Entity scene,
                               std::function<void(Result<types::Data>)> onSaved);
  std::uint32_t saveEntitiesAsync(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                  std::function<void(Result<types::Data>)> onSaved);
  std::uint32_t loadSceneAsync(core::ServiceRegistry& services, const types::URI& archive,
                               std::function<void(Result<ecs::Entity>)> onSceneLoaded, bool sceneLoadFlag);
  std::uint32_t loadEntitiesAsync(core::ServiceRegistry& services, const types::URI& archive,
                                  std::function<void(Result<std::vector<ecs::Entity>>)> onEntitiesLoaded);

  // Runs up to 4 steps of the request; true when it is finished and leaves
  // the queue.
  bool handleArchivalRequest(core::ServiceRegistry& services, ArchivalRequest& request);

  ArchivalRequestQueue& queue() { return *queue_; }
  // The buffers archive loads made, released when the scene they were
  // loaded into is replaced (archive_buffer_ownership.h).
  ArchiveBufferOwnership& loadedBuffers() { return loadedBuffers_; }
  // Listens to the engine's SceneReplacedEvent for as long as the service
  // lives; the composition root calls it once the event dispatcher exists.
  void watchSceneReplacements(core::ServiceRegistry& services);
  // The request with the id while it is queued, else null.
  ArchivalRequest* findRequest(std::uint32_t id);

  // The steps, one per state (archival_save_steps.cpp,
  // archival_load_steps.cpp, archive_streaming_extraction.cpp).
  void handleWaitingForResources(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleResourcesReady(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleInitializingWriter(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleWritingDocument(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleBeginningResource(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleFetchingResourceChunk(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleStreamingResourceData(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleFinalizingArchive(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleFetchingArchiveResource(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleArchiveResourceReady(core::ServiceRegistry& services, ArchivalRequest& request);
  void handleLoadingArchiveData(core::ServiceRegistry& services, ArchivalRequest& request);
  // True when the extraction finished and delivered the request's result.
  bool handleExtractingArchive(core::ServiceRegistry& services, ArchivalRequest& request);

 private:
  std::uint32_t enqueue(ArchivalRequest request);
  // Runs the step of the request's state; true when it ended the request.
  bool runStep(core::ServiceRegistry& services, ArchivalRequest& request);
  void deliverFailure(core::ServiceRegistry& services, ArchivalRequest& request);

  // Shared with the resource callbacks of fetches, which find the queue
  // gone when the service has been destroyed.
  std::shared_ptr<ArchivalRequestQueue> queue_;
  ArchiveBufferOwnership loadedBuffers_;
  entities::ConnectionDisposable sceneReplacements_;
};

}  // namespace qor::scene::archival
