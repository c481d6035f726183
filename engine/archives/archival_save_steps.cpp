// The save steps of the archival service: collect the resources and wait
// for them, resolve their URIs, serialise the document with every archived
// reference pointing at its archive path, then write the document and
// stream each resource into its entry, at most 16 MiB a step.
#include <algorithm>
#include <expected>
#include <utility>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_entry_names.h"
#include "engine/archives/archive_font_settings.h"
#include "engine/archives/archive_resources.h"
#include "engine/archives/archive_uri_resolution.h"
#include "engine/archives/bounded_zip_writing.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/buffer_writer.h"
#include "engine/resources/resource_registry.h"
#include "engine/result/error_cause.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

// Writes a scene or a set of blocks into a zip archive in memory, one state per step, so that
// large resources do not hold up the caller. The early steps settle resources and URIs, then
// briefly point the live scene at archive paths while it is serialised. The later ones open an
// entry per resource and alternate between fetching and streaming until its bytes are in, then go
// back for the next. archivePathToUri ties the halves together: what it records during serialising
// is what gets written.
constexpr std::uint64_t kStepBudget = 16777216;
// Eight of these chunks fill one step's budget.
constexpr std::uint64_t kChunkSize = 2097152;

// Looked up anew by each step, because a resource can finish arriving, or go, between two of them.
resource::Resource resourceOf(core::ServiceRegistry& services, const std::string& uri) {
  return services.get<resource::ResourceRegistry>().getResource(services, uri, resource::ResourceLifetime::Referenced,
                                                                false);
}

// Whether the resource has bytes to archive: loaded, and either arriving or
// complete and not empty.
bool hasBytes(const resource::Resource& resource) {
  // An arriving resource counts without a look at its size; only a complete one can be known to be
  // empty.
  if (resource.state != resource::ResourceState::Ready || !resource.data) return false;
  if (!resource.data->isComplete()) return true;
  auto bytes = resource.data->getData();
  return bytes.hasValue() && bytes->size > 0;
}

void leaveOut(core::ServiceRegistry& services, const std::string& uri) {
  warnLeftOutOfArchive(services, uri, "it has no bytes.");
}

// The archive path of an archivable URI, recorded; nothing for a URI whose
// resource has no bytes (the reference keeps it).
std::optional<std::string> archivePathFor(core::ServiceRegistry& services, ArchivalRequest& request,
                                          const std::string& uri) {
  // Returning nothing leaves the reference as it is, so the document never names an entry that was
  // known to have no bytes.
  if (!hasBytes(resourceOf(services, uri))) {
    leaveOut(services, uri);
    return std::nullopt;
  }
  std::string path = buildArchivePath(services, uri);
  // Recording the path here is what later creates the entry and allows the reference to be turned
  // back.
  request.archivePathToUri.insert_or_assign(path, uri);
  return path;
}

// The document text, or the failure text.
std::expected<std::string, std::string> serialise(core::ServiceRegistry& services, const ArchivalRequest& request) {
  auto text = [](Result<std::string> saved) -> std::expected<std::string, std::string> {
    if (!saved.hasValue()) return std::unexpected(errorChainText(saved.error()));
    return std::move(saved).value();
  };
  // The entry name, not the request type, decides which kind of document is written.
  if (request.mainEntryName == "blocks.blocks") {
    return text(SceneSerializationActions::saveBlocksToString(services, request.rootEntities));
  }
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  ecs::Entity scene = ecs::nullEntity;
  // The first entity that carries a SceneRef decides the scene; the others are not compared with
  // it.
  for (const ecs::Entity entity : request.entities) {
    if (const auto* ref = registry.tryGet<SceneRef>(entity)) {
      scene = ref->value;
      break;
    }
  }
  // Reported as a value rather than by failing the request here, so that the caller can restore
  // the scene's references first.
  if (scene == ecs::nullEntity) return std::unexpected("Could not find scene entity");
  serialize::CompressionOptions options;
  options.format = compression::CompressionFormat::None;
  options.level = 1;
  return text(SceneSerializationActions::saveSceneToString(services, scene, options, true));
}

// What a load of the archive the request writes would refuse of its
// entries: the document and each resource that has bytes, as the writer
// names them.
std::optional<Error> checkEntriesToWrite(core::ServiceRegistry& services, const ArchivalRequest& request) {
  // The entries carry sizes and names but no data, so the check costs no copy of the resources. It
  // needs the data provider, which the writer step creates.
  std::vector<ZipEntryBytes> entries{
      {request.mainEntryName, nullptr, request.serializedDocument.size(), request.mainEntryName}};
  for (const auto& [path, uri] : request.archivePathToUri) {
    const resource::Resource resource = resourceOf(services, uri);
    auto size = request.dataProvider->getResourceSize(resource);
    // Passed over here just as the step that begins resources passes over them, so the check does
    // not count entries that would not be written.
    if (!hasBytes(resource) || !size.hasValue()) continue;
    std::string name = path;
    if (name.starts_with(kSceneRootPrefix)) name.erase(0, kSceneRootPrefix.size());
    entries.push_back({std::move(name), nullptr, *size, uri});
  }
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  return checkArchiveEntries(entries, archiveLimits(settings));
}

}  // namespace

void ArchivalService::handleWaitingForResources(core::ServiceRegistry& services, ArchivalRequest& request) {
  // The graph is walked on the first run only; later runs find the set filled and just poll it. A
  // graph without resources leaves the set empty, but then nothing is pending and the request
  // moves on at once.
  if (request.resourceUris.empty()) {
    // Kept in the request so that this walk and the two rewriting walks cover the same font
    // variants.
    request.usedFontVariants = collectUsedFontVariants(services, request.entities);
    iterateResourcesInGraph(
        services, request.entities,
        [&request](const std::string& uri) {
          if (!uri.empty()) request.resourceUris.insert(uri);
        },
        {}, request.usedFontVariants);
    if (request.type == ArchivalRequestType::SaveScene) {
      // The fonts named by the scene's settings are waited for along with those the graph refers
      // to.
      for (const auto& [key, uri] : collectDefaultFontUris(services)) request.resourceUris.insert(uri);
    }
  }
  for (const std::string& uri : request.resourceUris) {
    // Only Pending holds the save up. A resource that failed counts as settled and is left out
    // later, so one broken reference does not block the archive.
    if (resourceOf(services, uri).state == resource::ResourceState::Pending) return;
  }
  request.state = ArchivalRequestState::ResourcesReady;
}

void ArchivalService::handleResourcesReady(core::ServiceRegistry& services, ArchivalRequest& request) {
  // Made once and kept over the steps, so that resolutions under way are found again when this
  // step is repeated.
  if (!request.uriResolveCache) request.uriResolveCache = std::make_shared<UriResolveCache>();
  for (const std::string& uri : request.resourceUris) ensureResolvedUri(services, request.uriResolveCache, uri);
  const bool scene = request.type == ArchivalRequestType::SaveScene;
  if (scene) {
    // Taken before any setting is overwritten: a later reading would return archive paths, and the
    // restoring loop would write those back.
    if (request.fontSettingUris.empty()) request.fontSettingUris = collectDefaultFontUris(services);
    for (const auto& [key, uri] : request.fontSettingUris) ensureResolvedUri(services, request.uriResolveCache, uri);
  }
  // The last point at which this step may wait. From here the scene is rewritten, serialised and
  // restored without a return in between, as a return would leave the live scene pointing at
  // archive paths.
  if (hasPendingResolution(*request.uriResolveCache)) return;

  // References with a fragment map the part before it (rewriteThrough).
  iterateResourcesInGraph(services, request.entities, {},
                          rewriteThrough([&](const std::string& uri) -> std::optional<std::string> {
                            if (uri.find('#') != std::string::npos) return std::nullopt;
                            return archivePathFor(services, request, uri);
                          }),
                          request.usedFontVariants);
  if (scene) {
    for (const auto& [key, uri] : request.fontSettingUris) {
      // A font without bytes keeps its setting, so the document refers to it by its own URI.
      if (auto path = archivePathFor(services, request, uri)) writeFontSetting(services, key, *path);
    }
  }
  // The result is not examined yet: a failure must also pass through the restoring below.
  auto document = serialise(services, request);
  const auto& paths = request.archivePathToUri;
  iterateResourcesInGraph(services, request.entities, {},
                          rewriteThrough([&paths](const std::string& uri) -> std::optional<std::string> {
                            // Here the map is read from path to URI. References that were never
                            // rewritten are not found in it and stay as they are.
                            auto found = paths.find(uri);
                            if (found == paths.end()) return std::nullopt;
                            return found->second;
                          }),
                          request.usedFontVariants);
  if (scene) {
    // Writes back every setting, including those that were not changed, which then receive the
    // value they already have.
    for (const auto& [key, uri] : request.fontSettingUris) writeFontSetting(services, key, uri);
  }
  // The scene has its own references again, so failing is possible now without leaving changes
  // behind.
  if (!document) return request.fail(std::move(document).error());
  request.serializedDocument = std::move(*document);
  request.state = ArchivalRequestState::InitializingWriter;
}

void ArchivalService::handleInitializingWriter(core::ServiceRegistry& /*services*/, ArchivalRequest& request) {
  // The writer and provider are made together, and the steps after this one use both without a
  // null check.
  if (!request.writer) {
    request.writer = std::make_unique<ArchiveBufferWriter>(std::make_unique<resource::MemoryBufferWriter>());
    request.dataProvider = std::make_unique<DefaultArchiveDataProvider>();
    if (auto initialized = request.writer->initialize(); !initialized.hasValue()) {
      return request.fail(errorChainText(initialized.error()));
    }
    request.chunkSize = kChunkSize;
  }
  request.state = ArchivalRequestState::WritingDocument;
}

void ArchivalService::handleWritingDocument(core::ServiceRegistry& services, ArchivalRequest& request) {
  // Done before the first entry is added, so an archive that a load would refuse fails before any
  // resource is streamed.
  if (auto refused = checkEntriesToWrite(services, request)) return request.fail(errorChainText(*refused));
  if (auto added = request.writer->addSerializedData(request.mainEntryName, request.serializedDocument);
      !added.hasValue()) {
    return request.fail(errorChainText(added.error()));
  }
  request.resourceItems.clear();
  // The map is unordered, so the order of the resource entries is not fixed. Copying it into a
  // list gives currentResourceIndex something stable to count through over many steps.
  for (const auto& [path, uri] : request.archivePathToUri) {
    ArchiveResourceItem item;
    item.sourceUri = uri;
    item.archivePath = path;
    item.chunkLength = request.chunkSize;
    request.resourceItems.push_back(std::move(item));
  }
  request.currentResourceIndex = 0;
  request.state = ArchivalRequestState::BeginningResource;
}

void ArchivalService::handleBeginningResource(core::ServiceRegistry& services, ArchivalRequest& request) {
  // Loops only past resources that have to be left out; the first usable one is begun and ends the
  // step. When none remain, the archive is finalised.
  while (request.currentResourceIndex < request.resourceItems.size()) {
    ArchiveResourceItem& item = request.resourceItems[request.currentResourceIndex];
    const resource::Resource resource = resourceOf(services, item.sourceUri);
    auto size = request.dataProvider->getResourceSize(resource);
    if (!hasBytes(resource) || !size.hasValue()) {
      // The resource went since the document was written; its reference
      // names no entry then.
      leaveOut(services, item.sourceUri);
      ++request.currentResourceIndex;
      continue;
    }
    if (item.archivePath.empty()) return request.fail("Could not find local path for: " + item.sourceUri);
    std::string rest = item.archivePath;
    if (rest.starts_with(kSceneRootPrefix)) rest.erase(0, kSceneRootPrefix.size());
    // For `images/a.png` the directory is `images/`, slash included; a name without a slash needs
    // none. The set of added directories keeps a second file in the same folder from adding the
    // entry twice.
    if (const std::size_t slash = rest.rfind('/'); slash != std::string::npos) {
      const std::string directory = rest.substr(0, slash + 1);
      if (!request.addedDirectories.contains(directory)) {
        if (auto added = request.writer->addDirectoryEntry(directory); !added.hasValue()) {
          return request.fail("Failed to add directory entry: " + errorChainText(added.error()));
        }
        request.addedDirectories.insert(directory);
      }
    }
    if (auto begun = request.writer->beginResource(item.archivePath, *size); !begun.hasValue()) {
      return request.fail(errorChainText(begun.error()));
    }
    // The provider serves one resource at a time, so the fetching and streaming steps rely on this
    // call having named the current one.
    request.dataProvider->setCurrentResource(resource, request.chunkSize);
    item.bytesWritten = 0;
    item.chunkLength = std::min(*size, request.chunkSize);
    item.totalSize = *size;
    // Forgets the ranges asked for earlier, so that the first request for this resource is not
    // taken for a repeat.
    item.requestedOffset = -1;
    item.requestedLength = 0;
    // Complete bytes need no range requests and are streamed straight from memory.
    request.state = resource.data->isComplete() ? ArchivalRequestState::StreamingResourceData
                                                : ArchivalRequestState::FetchingResourceChunk;
    return;
  }
  request.state = ArchivalRequestState::FinalizingArchive;
}

void ArchivalService::handleFetchingResourceChunk(core::ServiceRegistry& services, ArchivalRequest& request) {
  ArchiveResourceItem& item = request.resourceItems[request.currentResourceIndex];
  if (request.dataProvider->isRangeAvailable(item.bytesWritten, item.chunkLength)) {
    request.state = ArchivalRequestState::StreamingResourceData;
    // Streams in the same step, as the bytes are there and waiting for another turn would gain
    // nothing.
    return handleStreamingResourceData(services, request);
  }
  const std::uint64_t remaining =
      item.totalSize != 0 && item.totalSize > item.bytesWritten ? item.totalSize - item.bytesWritten : item.chunkLength;
  // Only chunkLength must be present to go on, but more is requested ahead: with 40 MiB left and a
  // 2 MiB chunk, the range is 16 MiB; with 3 MiB left, it is 3 MiB.
  const std::uint64_t length = std::max(item.chunkLength, std::min(remaining, kStepBudget));
  // While the offset has not moved and the last request covers this length, there is nothing to do
  // but wait.
  if (item.requestedOffset == std::int64_t(item.bytesWritten) && item.requestedLength >= length) return;
  request.dataProvider->requestRange(item.bytesWritten, length);
  item.requestedOffset = std::int64_t(item.bytesWritten);
  item.requestedLength = length;
}

void ArchivalService::handleStreamingResourceData(core::ServiceRegistry& services, ArchivalRequest& request) {
  ArchiveResourceItem& item = request.resourceItems[request.currentResourceIndex];
  const resource::Resource resource = resourceOf(services, item.sourceUri);
  // Decided anew each time: a resource that began as a partial one is read from memory once it has
  // fully arrived, going on from bytesWritten.
  const bool complete = resource.data && resource.data->isComplete();
  // Closes the entry and moves the index on. If closing fails, the index stays and the request is
  // in the state Failed.
  auto finishEntry = [&] {
    if (auto finished = request.writer->finishResource(); !finished.hasValue()) {
      return request.fail(errorChainText(finished.error()));
    }
    ++request.currentResourceIndex;
    request.state = ArchivalRequestState::BeginningResource;
  };
  std::uint64_t written = 0;
  if (complete) {
    auto bytes = resource.data->getData();
    if (!bytes.hasValue()) return request.fail("Resource data is not available: " + item.sourceUri);
    const auto* start = reinterpret_cast<const std::uint8_t*>(bytes->bytes.get());
    while (written < kStepBudget) {
      // The end is tested before each write and only while budget is left. A 20 MiB resource takes
      // 16 MiB in one step, then two chunks and the closing in a later one; a resource of exactly
      // 16 MiB is closed in a later step too.
      if (item.bytesWritten >= bytes->size) return finishEntry();
      // At most chunkSize, 2 MiB in a save, so the narrowing to 32 bits below loses nothing.
      const std::uint64_t piece = std::min<std::uint64_t>(bytes->size - item.bytesWritten, request.chunkSize);
      if (auto chunk = request.writer->writeResourceChunk(start + item.bytesWritten, std::uint32_t(piece));
          !chunk.hasValue()) {
        return request.fail(errorChainText(chunk.error()));
      }
      item.bytesWritten += piece;
      written += piece;
    }
  } else {
    const ChunkSink sink = [&request](const void* data, std::uint64_t size) {
      return request.writer->writeResourceChunk(data, std::uint32_t(size));
    };
    while (written < kStepBudget) {
      if (item.bytesWritten >= item.totalSize) return finishEntry();
      const std::uint64_t left = item.totalSize - item.bytesWritten;
      const std::uint64_t piece = std::min(left, request.chunkSize);
      if (!request.dataProvider->isRangeAvailable(item.bytesWritten, piece)) {
        // Asks for the missing piece and gives up the turn; the fetching step then waits for it.
        request.dataProvider->requestRange(item.bytesWritten, piece);
        break;
      }
      if (left > request.chunkSize) {
        // Asks for what follows before this piece is written, so it can arrive meanwhile: with 40
        // MiB left, the next 16 MiB after the 2 MiB piece.
        request.dataProvider->requestRange(item.bytesWritten + piece, std::min(left - piece, kStepBudget));
      }
      auto streamed = request.dataProvider->streamChunkToArchive(item.bytesWritten, piece, sink);
      if (!streamed.hasValue()) return request.fail(errorChainText(streamed.error()));
      // Counts what was really passed on, which may be less than the piece; the next round resumes
      // from there.
      item.bytesWritten += *streamed;
      written += *streamed;
      // Without this, a provider that delivers nothing would keep the loop running, as the budget
      // would never be used up.
      if (*streamed == 0) break;
    }
  }
  const std::uint64_t total = complete ? std::max(item.totalSize, item.bytesWritten) : item.totalSize;
  // The comparison guards an unsigned subtraction, which would wrap to a huge length if more had
  // been written than expected. With 5 MiB left the next chunk is 2 MiB, with 1 MiB left it is 1
  // MiB.
  item.chunkLength = std::min(total > item.bytesWritten ? total - item.bytesWritten : 0, request.chunkSize);
  request.state = ArchivalRequestState::FetchingResourceChunk;
}

void ArchivalService::handleFinalizingArchive(core::ServiceRegistry& /*services*/, ArchivalRequest& request) {
  auto archive = request.writer->finalize();
  // A failure here ends the request without calling onSaved; the text is left in errorMessage.
  if (!archive.hasValue()) return request.fail(errorChainText(archive.error()));
  // The bytes are moved out to the callback, and the state is set after it returns, so the request
  // must still exist then.
  if (request.onSaved) request.onSaved(std::move(archive).value());
  request.state = ArchivalRequestState::Completed;
}

}  // namespace qor::scene::archival
