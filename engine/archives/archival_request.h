// The records of the archival service's jobs: one request per queued save or
// load, with its kind, its state and what its steps have gathered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/archives/archive_buffer_writer.h"
#include "engine/archives/archive_data_provider.h"
#include "engine/archives/archive_extraction_context.h"
#include "engine/archives/archive_uri_resolution.h"
#include "engine/ecs/entity.h"
#include "engine/resources/resource.h"
#include "engine/result/result.h"
#include "engine/types/data.h"
#include "engine/types/uri.h"

namespace qor::scene::archival {

// Holds everything a save or load must remember between steps, since each step may return early
// and be run again. The type picks the callback and the document kind, the state picks the next
// step, and the remaining fields are filled in by one step for later ones. Fields for saves and
// loads sit side by side, so many stay empty in any one request.
enum class ArchivalRequestType : std::int32_t { SaveScene = 0, SaveEntities = 1, LoadScene = 2, LoadEntities = 3 };

// Saves start in WaitingForResources, loads in FetchingArchiveResource.
enum class ArchivalRequestState : std::int32_t {
  WaitingForResources,
  ResourcesReady,
  InitializingWriter,
  WritingDocument,
  BeginningResource,
  FetchingResourceChunk,
  StreamingResourceData,
  FinalizingArchive,
  FetchingArchiveResource,
  ArchiveResourceReady,
  ExtractingArchive,
  LoadingArchiveData,
  Completed,
  Failed,
};

// One resource entry to write.
struct ArchiveResourceItem {
  std::string sourceUri;
  // The path the document names the resource by.
  std::string archivePath;
  // Counts the bytes already in the entry, and so is also the offset of the next read.
  std::uint64_t bytesWritten = 0;
  std::uint64_t chunkLength = 2097152;
  std::uint64_t totalSize = 0;
  // Offset and length of the last range asked for, kept so that waiting steps do not repeat it; -1
  // matches no offset.
  std::int64_t requestedOffset = -1;
  std::uint64_t requestedLength = 0;
};

struct ArchivalRequest {
  std::uint32_t id = 0;
  // The default suits a save; a load needs its state set as well as its type.
  ArchivalRequestState state = ArchivalRequestState::WaitingForResources;
  ArchivalRequestType type = ArchivalRequestType::SaveScene;
  std::vector<ecs::Entity> entities;
  std::vector<ecs::Entity> rootEntities;
  std::unordered_set<std::string> resourceUris;
  // Read in both directions of a save: it lists the entries to write and turns archive paths in
  // the live scene back into URIs. A path can hold one URI only.
  std::unordered_map<std::string, std::string> archivePathToUri;
  std::shared_ptr<UriResolveCache> uriResolveCache;
  // The scene's font settings as they were before saving, by key, from which they are restored.
  std::unordered_map<std::string, std::string> fontSettingUris;
  std::optional<std::unordered_set<std::string>> usedFontVariants;
  std::string serializedDocument;
  std::string mainEntryName;
  std::unique_ptr<ArchiveBufferWriter> writer;
  std::unique_ptr<ArchiveDataProvider> dataProvider;
  std::unique_ptr<ArchiveExtractionContext> extractionContext;
  std::unordered_set<std::string> addedDirectories;
  std::vector<ArchiveResourceItem> resourceItems;
  std::uint64_t currentResourceIndex = 0;
  std::uint64_t chunkSize = 2097152;
  std::uint64_t readBufferSize = 524288;
  types::URI archiveUri;
  bool sceneLoadFlag = false;
  bool fetchStarted = false;
  resource::Resource archiveResource;
  types::Data archiveBuffer;
  std::uint64_t archiveSize = 0;
  std::function<void(Result<types::Data>)> onSaved;
  std::function<void(Result<ecs::Entity>)> onSceneLoaded;
  std::function<void(Result<std::vector<ecs::Entity>>)> onEntitiesLoaded;
  std::string errorMessage;

  // Sets the failure text and the state Failed.
  void fail(std::string message) {
    // Calls no callback; it only records the outcome.
    errorMessage = std::move(message);
    state = ArchivalRequestState::Failed;
  }
};

}  // namespace qor::scene::archival
