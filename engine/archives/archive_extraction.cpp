/*
 * Turns the entries read from an archive into buffers and a document text, then loads the
 * document. finalizeExtractedEntry closes one entry and clears the per-entry state for the next.
 * finalizeArchiveExtraction follows after the last one, chooses the scene or blocks load by the
 * request's type and reports through the request's callbacks. Both work on the request's
 * extraction context, and both return false after marking the request as failed.
 */
#include "engine/archives/archive_extraction.h"

#include <cstring>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "engine/archives/archive_document_load.h"
#include "engine/compression/compression_service.h"
#include "engine/core/service_registry.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"
#include "engine/result/error_cause.h"
#include "engine/serialize/document_parse.h"

namespace qor::scene::archival {

namespace {

// The document text, decompressed when the archive held it compressed:
// one beyond the document limits stops as it comes out.
Result<std::string> documentText(core::ServiceRegistry& services, const ArchiveExtractionContext& context,
                                 ErrorId reader) {
  // Zero means the text is already plain; any other value is used as the number of a
  // CompressionFormat. The reader id is passed through, so scene and blocks documents can fail
  // with their own error.
  if (context.documentCompression == 0) return context.document;
  auto* compression = services.getService<compression::ICompressionService>();
  if (compression == nullptr) return makeError(ErrorId::SCENE_COMPRESSION_SERVICE_UNAVAILABLE);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(context.document.data()),
                                            context.document.size());
  return serialize::decompressDocumentText(
      *compression, bytes, static_cast<compression::CompressionFormat>(context.documentCompression),
      serialize::documentLimits(services), serialize::documentDecompressionLimits(services), reader,
      [](const Error& failure) {
        return makeError(ErrorId::SCENE_DECOMPRESS_FAILED, {{"reason", errorChainText(failure)}});
      });
}

// A new buffer holding the entry's bytes; the file of a file-backed entry
// becomes a buffer too.
std::uint32_t storeEntry(core::ServiceRegistry& services, ArchiveExtractionContext& context) {
  auto& buffers = services.get<resource::BufferRegistry>();
  const std::uint32_t id = buffers.createBuffer();
  // Recorded before the bytes are written, so the id is already on the list of buffers to destroy
  // if the load fails later.
  context.extracted.buffers.push_back(id);
  buffers.writeBuffer(id, [&](resource::BufferBytes& bytes) {
    if (context.currentEntryToFile && context.currentEntryWriter) {
      const auto* start = static_cast<const std::uint8_t*>(context.currentEntryWriter->data());
      // Copied, because the writer that owns these bytes is closed once the entry is stored.
      bytes.assign(start, start + context.currentEntryWriter->size());
    } else {
      // The swap hands over the entry's bytes without copying them, however large they are.
      bytes.swap(context.currentEntryData);
    }
  });
  return id;
}

void dropWriter(ArchiveExtractionContext& context) {
  if (!context.currentEntryWriter) return;
  context.currentEntryWriter->close();
  context.currentEntryWriter.reset();
}

}  // namespace

// Call it when all bytes of the current entry have been written. The request must have an
// extraction context, which is dereferenced here without a check.
bool finalizeExtractedEntry(core::ServiceRegistry& services, ArchivalRequest& request) {
  ArchiveExtractionContext& context = *request.extractionContext;
  context.endInflater();
  // Zeroed after endInflater has had its turn with it, so the next entry starts from a blank
  // struct.
  std::memset(&context.inflater, 0, sizeof(context.inflater));
  context.inflaterFinished = false;
  context.currentEntryBytesRead = 0;
  context.currentEntryDeflated = false;
  switch (context.currentEntryKind) {
    case ExtractedEntryKind::SceneDocument:
    case ExtractedEntryKind::BlocksDocument:
      // An empty document counts as not found and fails the request at once, without waiting for
      // the remaining entries.
      context.documentFound = context.currentEntryBytesWritten > 0;
      if (!context.documentFound) {
        request.fail(fmt::format("Serialized document '{}' is empty.", context.documentEntryName));
        return false;
      }
      break;
    case ExtractedEntryKind::Resource: {
      const std::string key = context.resourceKeyPrefix + context.currentEntryName;
      if (context.currentEntryBytesWritten == 0) {
        // An empty entry is remembered by key and gets no buffer, so the scene load can tell an
        // empty resource from a reference to something outside the archive.
        context.extracted.emptyResourceKeys.insert(key);
        context.currentEntryData.clear();
      } else {
        const std::uint32_t id = storeEntry(services, context);
        // A later entry of the same name takes over the key; the earlier buffer stays on the list
        // of buffers.
        context.extracted.resourceUriByKey.insert_or_assign(key, resource::bufferUri(id));
      }
      // Has to follow storeEntry, which reads a file-backed entry through this writer.
      dropWriter(context);
      break;
    }
    case ExtractedEntryKind::None:
      break;
  }
  // With the kind back at None, a further call with no new entry begun stores nothing.
  context.currentEntryKind = ExtractedEntryKind::None;
  context.currentEntryBytesWritten = 0;
  return true;
}

bool finalizeArchiveExtraction(core::ServiceRegistry& services, ArchivalRequest& request) {
  if (!request.extractionContext) {
    request.fail("Missing archive extraction context.");
    return false;
  }
  ArchiveExtractionContext& context = *request.extractionContext;
  // Either kind of load puts its error here, so failing the request is handled in one place below.
  std::optional<Error> failure;
  if (request.type == ArchivalRequestType::LoadEntities) {
    auto loaded = finalizeBlocksExtraction(services, context);
    if (!loaded.hasValue()) {
      failure = loaded.error();
    } else if (request.onEntitiesLoaded) {
      request.onEntitiesLoaded(loaded.value());
    }
  } else if (request.type == ArchivalRequestType::LoadScene) {
    auto loaded = finalizeSceneExtraction(services, request, context);
    if (!loaded.hasValue()) {
      failure = loaded.error();
    } else if (request.onSceneLoaded) {
      // The flag is raised just around the callback, so code reached from inside it can see that
      // this context is still in use.
      context.callbackInProgress = true;
      request.onSceneLoaded(std::move(loaded));
      context.callbackInProgress = false;
    }
  } else {
    request.fail("Unsupported archival request type for extraction.");
    return false;
  }
  if (failure) {
    // The request takes text, so the error and its causes are flattened into one string.
    request.fail(errorChainText(*failure));
    return false;
  }
  // The context goes after the callbacks have returned; the local reference to it dangles from
  // here on and must not be used.
  request.extractionContext.reset();
  request.state = ArchivalRequestState::Completed;
  return true;
}

Result<ecs::Entity> finalizeSceneExtraction(core::ServiceRegistry& services, ArchivalRequest& request,
                                            ArchiveExtractionContext& context) {
  // Checked before decompression, so an archive without a document is reported as a missing file
  // and not as a decompression error.
  if (!context.documentFound) return makeError(ErrorId::SCENE_ARCHIVE_MISSING_FILE, {{"kind", "scene"}});
  auto text = documentText(services, context, ErrorId::EDITOR_SCENE_INPUT_INVALID);
  if (!text.hasValue()) return text.error();
  // The request's sceneLoadFlag decides whether the document's settings are applied.
  return loadArchivedScene(services, text.value(), context.extracted, request.sceneLoadFlag);
}

// Needs no request, since loading blocks has no settings choice; the document check and the
// decompression match those of the scene.
Result<std::vector<ecs::Entity>> finalizeBlocksExtraction(core::ServiceRegistry& services,
                                                          ArchiveExtractionContext& context) {
  if (!context.documentFound) return makeError(ErrorId::SCENE_ARCHIVE_MISSING_FILE, {{"kind", "blocks"}});
  auto text = documentText(services, context, ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  if (!text.hasValue()) return text.error();
  return loadArchivedBlocks(services, text.value(), context.extracted);
}

}  // namespace qor::scene::archival
