/*
 * Turns each save or load call into a queued request with a starting state, then drives one
 * request through its states, calling the handler that belongs to the current one. Handlers report
 * back mostly through request.state: the driver compares it before and after a step to tell
 * progress from waiting, and ends the request on Completed or Failed. Failed requests get their
 * callback here, while a finished extraction has already delivered its own result. Between frames
 * everything a request needs is kept in the request itself.
 */
#include "engine/archives/archival_service.h"

#include <atomic>
#include <utility>

#include "engine/archives/archive_document_load.h"
#include "engine/archives/archive_resources.h"
#include "engine/core/service_registry.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/model/scene/scene_replaced_event.h"

namespace qor::scene::archival {

namespace {

// Bounds the work of one call. A request that changes state at every step and needs ten steps
// takes three calls: 4, 4 and 2.
constexpr int kStepsPerFrame = 4;

// The id given last, shared by all services of the process so that two of them never hand out the
// same id side by side.
std::atomic<std::uint32_t> lastRequestId{0};

}  // namespace

// The queue exists from the start, so the other methods dereference queue_ without a null check.
ArchivalService::ArchivalService() : queue_(std::make_shared<ArchivalRequestQueue>()) {}

// Members are destroyed in reverse order of declaration, so sceneReplacements_ goes before
// loadedBuffers_, which its listener uses.
ArchivalService::~ArchivalService() = default;

void ArchivalService::watchSceneReplacements(core::ServiceRegistry& services) {
  auto* dispatchers = services.getService<events::EventDispatcherService>();
  if (dispatchers == nullptr) return;
  // The listener keeps references to this service and to the registry, so both must outlive the
  // connection.
  sceneReplacements_ = dispatchers->addImmediateListener<SceneReplacedEvent>(
      [this, &services](const SceneReplacedEvent&) { loadedBuffers_.releaseUnnamed(services); });
}

std::uint32_t ArchivalService::enqueue(ArchivalRequest request) {
  // fetch_add returns the value before the addition, hence the + 1: the first request sees 0 and
  // gets 1.
  request.id = lastRequestId.fetch_add(1) + 1;
  // Copied out first, because the request is moved from on the next line.
  const std::uint32_t id = request.id;
  queue_->requests.push_back(std::move(request));
  return id;
}

std::uint32_t ArchivalService::saveSceneAsync(core::ServiceRegistry& services, ecs::Entity scene,
                                              std::function<void(Result<types::Data>)> onSaved) {
  ArchivalRequest request;
  request.type = ArchivalRequestType::SaveScene;
  request.state = ArchivalRequestState::WaitingForResources;
  request.mainEntryName = "scene.scene";
  // Collected at the call, not when the request reaches the front: blocks added while it waits are
  // not in this list.
  request.entities = collectSceneBlocks(services, scene);
  request.onSaved = std::move(onSaved);
  return enqueue(std::move(request));
}

std::uint32_t ArchivalService::saveEntitiesAsync(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                                                 std::function<void(Result<types::Data>)> onSaved) {
  ArchivalRequest request;
  request.type = ArchivalRequestType::SaveEntities;
  request.state = ArchivalRequestState::WaitingForResources;
  request.mainEntryName = "blocks.blocks";
  // entities takes what the hierarchy walk finds, while rootEntities keeps the blocks exactly as
  // the caller passed them.
  request.entities = collectBlockHierarchies(services, blocks);
  request.rootEntities = blocks;
  request.onSaved = std::move(onSaved);
  return enqueue(std::move(request));
}

std::uint32_t ArchivalService::loadSceneAsync(core::ServiceRegistry& /*services*/, const types::URI& archive,
                                              std::function<void(Result<ecs::Entity>)> onSceneLoaded,
                                              bool sceneLoadFlag) {
  ArchivalRequest request;
  request.type = ArchivalRequestType::LoadScene;
  // Loads start in a different state from saves and touch no service here, so an unreachable
  // archive shows up later, through the callback.
  request.state = ArchivalRequestState::FetchingArchiveResource;
  request.archiveUri = archive;
  request.onSceneLoaded = std::move(onSceneLoaded);
  request.sceneLoadFlag = sceneLoadFlag;
  return enqueue(std::move(request));
}

std::uint32_t ArchivalService::loadEntitiesAsync(core::ServiceRegistry& /*services*/, const types::URI& archive,
                                                 std::function<void(Result<std::vector<ecs::Entity>>)> onEntitiesLoaded) {
  ArchivalRequest request;
  request.type = ArchivalRequestType::LoadEntities;
  request.state = ArchivalRequestState::FetchingArchiveResource;
  request.archiveUri = archive;
  request.onEntitiesLoaded = std::move(onEntitiesLoaded);
  return enqueue(std::move(request));
}

// The pointer stays good while other requests come and go, since list nodes do not move, but dies
// when this request is erased. Code that runs later should keep the id and look it up again.
ArchivalRequest* ArchivalService::findRequest(std::uint32_t id) {
  for (ArchivalRequest& request : queue_->requests) {
    if (request.id == id) return &request;
  }
  return nullptr;
}

// False does not mean that the request is still running: a handler may have set Completed or
// Failed, which the caller has to check.
bool ArchivalService::runStep(core::ServiceRegistry& services, ArchivalRequest& request) {
  using State = ArchivalRequestState;
  switch (request.state) {
    case State::WaitingForResources:
      handleWaitingForResources(services, request);
      return false;
    case State::ResourcesReady:
      handleResourcesReady(services, request);
      return false;
    case State::InitializingWriter:
      handleInitializingWriter(services, request);
      return false;
    case State::WritingDocument:
      handleWritingDocument(services, request);
      return false;
    case State::BeginningResource:
      handleBeginningResource(services, request);
      return false;
    case State::FetchingResourceChunk:
      handleFetchingResourceChunk(services, request);
      return false;
    case State::StreamingResourceData:
      handleStreamingResourceData(services, request);
      return false;
    case State::FinalizingArchive:
      handleFinalizingArchive(services, request);
      return false;
    case State::FetchingArchiveResource:
      handleFetchingArchiveResource(services, request);
      return false;
    case State::ArchiveResourceReady:
      handleArchiveResourceReady(services, request);
      return false;
    case State::ExtractingArchive:
      // True here means the callback has already had its result, so the caller must end the
      // request without deliverFailure, which would call back a second time.
      return handleExtractingArchive(services, request);
    case State::LoadingArchiveData:
      handleLoadingArchiveData(services, request);
      return false;
    case State::Completed:
    case State::Failed:
      return false;
  }
  return false;
}

void ArchivalService::deliverFailure(core::ServiceRegistry& services, ArchivalRequest& request) {
  // What a failed load made goes again.
  if (request.extractionContext) discardExtractedBuffers(services, request.extractionContext->extracted);
  const Error error(ErrorId::SCENE_ARCHIVAL_REQUEST_FAILED, {{"reason", request.errorMessage}});
  // The type picks the one callback that was filled in. Each is tested first because calling an
  // empty std::function throws. Extracted buffers are discarded by now, so the callback does not
  // run beside leftovers of the failed load.
  switch (request.type) {
    case ArchivalRequestType::SaveScene:
    case ArchivalRequestType::SaveEntities:
      if (request.onSaved) request.onSaved(error);
      break;
    case ArchivalRequestType::LoadScene:
      if (request.onSceneLoaded) request.onSceneLoaded(error);
      break;
    case ArchivalRequestType::LoadEntities:
      if (request.onEntitiesLoaded) request.onEntitiesLoaded(error);
      break;
  }
}

bool ArchivalService::handleArchivalRequest(core::ServiceRegistry& services, ArchivalRequest& request) {
  for (int step = 0; step < kStepsPerFrame; ++step) {
    // Tested before the state, so that even a Completed or Failed request stays queued while its
    // extraction is inside a callback.
    if (request.extractionContext && request.extractionContext->callbackInProgress) return false;
    // The state can be final before any step runs here, for instance when it was set between two
    // frames.
    if (request.state == ArchivalRequestState::Completed) return true;
    if (request.state == ArchivalRequestState::Failed) {
      deliverFailure(services, request);
      return true;
    }
    const ArchivalRequestState before = request.state;
    if (runStep(services, request)) return true;
    // Checked again after the step, so a request that ends on its fourth step leaves the queue in
    // this frame, not the next.
    if (request.state == ArchivalRequestState::Completed) return true;
    if (request.state == ArchivalRequestState::Failed) {
      deliverFailure(services, request);
      return true;
    }
    // An unchanged state ends this frame's work: a request still waiting after its first step does
    // not use up the other three.
    if (request.state == before) return false;
  }
  return false;
}

}  // namespace qor::scene::archival
