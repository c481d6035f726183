// The load steps of the archival service that fetch the archive and load it
// when its bytes are complete in memory; an archive still arriving is read
// entry by entry instead (archive_streaming_extraction.cpp).
#include <string>
#include <utility>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_memory_load.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/resources/resource_registry.h"
#include "engine/result/error_cause.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

// Carries a load from the registry request for the archive to one of two routes. An archive with
// all its bytes in memory goes into archiveBuffer and is loaded whole in a single step; one still
// arriving gets an extraction context and moves on to ExtractingArchive. The steps hand over to
// each other through the request alone: its state names the next step, and a step that has to wait
// returns with the state unchanged.
constexpr std::uint64_t kSmallestBuffer = 65536;

// A new context for reading the archive entry by entry.
std::unique_ptr<ArchiveExtractionContext> prepareExtraction(core::ServiceRegistry& services,
                                                            const ArchivalRequest& request) {
  auto context = std::make_unique<ArchiveExtractionContext>();
  const bool scene = request.type == ArchivalRequestType::LoadScene;
  context->documentEntryName = scene ? "scene.scene" : "blocks.blocks";
  context->compressedDocumentEntryName = scene ? "scene.scene.zstd" : "blocks.blocks.zstd";
  context->foreignDocumentEntryName = scene ? "blocks.blocks" : "scene.scene";
  context->resourceKeyPrefix = scene ? "/" : "{{scene_root}}/";
  // The smaller of the two sizes, but never under 64 KiB: the request's defaults of 524288 and
  // 2097152 give 524288, while 1000 and 2097152 give 65536.
  std::uint64_t size = std::min(request.readBufferSize, request.chunkSize);
  if (size <= kSmallestBuffer) size = kSmallestBuffer;
  context->chunkBuffer.resize(size);
  context->inflateInput.resize(size);
  context->archiveSize = request.archiveSize;
  context->limits = archiveLimits(settings::getSettings(services.get<entities::MainEntitiesService>().registry));
  return context;
}

}  // namespace

void ArchivalService::handleFetchingArchiveResource(core::ServiceRegistry& services, ArchivalRequest& request) {
  // The state stays the same until the callback changes it, so this flag keeps a repeated step
  // from asking for the archive again.
  if (request.fetchStarted) return;
  request.fetchStarted = true;
  // The callback may run after the service or the request is gone. It holds the queue weakly and
  // tests it before touching `this`, then finds the request by id instead of keeping a reference
  // to it.
  std::weak_ptr<ArchivalRequestQueue> queue = queue_;
  const std::uint32_t id = request.id;
  services.get<resource::ResourceRegistry>().requestResource(
      request.archiveUri.toString(), resource::ResourceLifetime::Referenced,
      [this, queue, id](const resource::Resource& archive) {
        if (queue.expired()) return;
        ArchivalRequest* waiting = findRequest(id);
        if (waiting == nullptr) return;
        // A resource in any other state changes nothing, and the request goes on waiting.
        if (archive.state == resource::ResourceState::Failed) {
          waiting->fail("Failed to fetch archive resource. Error code: " + std::to_string(std::int32_t(archive.error)) +
                        (archive.failure.empty() ? std::string() : " (" + archive.failure + ")"));
        } else if (archive.state == resource::ResourceState::Ready) {
          waiting->archiveResource = archive;
          waiting->state = ArchivalRequestState::ArchiveResourceReady;
        }
      },
      false);
}

void ArchivalService::handleArchiveResourceReady(core::ServiceRegistry& services, ArchivalRequest& request) {
  const resource::Resource& archive = request.archiveResource;
  if (archive.state != resource::ResourceState::Ready) return;
  // A resource without data takes this branch too, where the error put in place of its bytes fails
  // the request.
  if (!archive.data || archive.data->isComplete()) {
    auto bytes = archive.data ? archive.data->getData() : Result<types::Data>(makeError(ErrorId::SCENE_ARCHIVE_INVALID));
    if (!bytes.hasValue()) return request.fail("Archive resource data is not available.");
    request.archiveBuffer = std::move(bytes).value();
    // Left empty, as nothing is extracted entry by entry here, but the loading step sets
    // callbackInProgress through this pointer and needs it non-null.
    request.extractionContext = std::make_unique<ArchiveExtractionContext>();
    request.state = ArchivalRequestState::LoadingArchiveData;
    return;
  }
  if (!request.dataProvider) request.dataProvider = std::make_unique<DefaultArchiveDataProvider>();
  auto size = request.dataProvider->getResourceSize(archive);
  if (!size.hasValue()) return request.fail(errorChainText(size.error()));
  // A size of zero ends the step without a change of state, so the size is asked for again next
  // time.
  if (*size == 0) return;
  request.archiveSize = *size;
  request.dataProvider->setCurrentResource(archive, request.chunkSize);
  // Comes after archiveSize is set, since the new context copies it.
  request.extractionContext = prepareExtraction(services, request);
  request.state = ArchivalRequestState::ExtractingArchive;
}

void ArchivalService::handleLoadingArchiveData(core::ServiceRegistry& services, ArchivalRequest& request) {
  if (request.type == ArchivalRequestType::LoadScene) {
    // A load that fails is not a failed request: its error travels in the result to the callback,
    // and the request still ends as Completed.
    auto loaded = detail::loadScene(services, request.archiveBuffer, request.sceneLoadFlag,
                                    request.archiveUri.toString());
    if (request.onSceneLoaded) {
      // Marks the time the caller's code is running. The request is used again afterwards, so it
      // must outlive the callback.
      request.extractionContext->callbackInProgress = true;
      request.onSceneLoaded(std::move(loaded));
      request.extractionContext->callbackInProgress = false;
    }
  } else {
    auto loaded = detail::loadEntities(services, request.archiveBuffer, request.archiveUri.toString());
    if (request.onEntitiesLoaded) request.onEntitiesLoaded(std::move(loaded));
  }
  // Lets go of the archive's bytes, provider and resource before the request counts as completed.
  request.archiveBuffer = types::Data();
  request.dataProvider.reset();
  request.archiveResource = resource::Resource();
  request.state = ArchivalRequestState::Completed;
}

}  // namespace qor::scene::archival
