// Finishing a streamed archive load: each completed entry becomes a buffer
// (or is recorded as empty), and after the last one the document is loaded
// with its references pointed at the buffers and the result delivered.
#pragma once

#include <vector>

#include "engine/archives/archival_request.h"
#include "engine/core/core_fwd.h"

namespace qor::scene::archival {

// False when the request has failed (an empty main document).
bool finalizeExtractedEntry(core::ServiceRegistry& services, ArchivalRequest& request);
// True when the request finished and its callback has run; false when it
// failed (its failure is delivered by the service).
bool finalizeArchiveExtraction(core::ServiceRegistry& services, ArchivalRequest& request);
// "SCENE.ARCHIVE_MISSING_FILE" without a document; a compressed one is
// decompressed first ("SCENE.COMPRESSION_SERVICE_UNAVAILABLE",
// "SCENE.DECOMPRESS_FAILED").
Result<ecs::Entity> finalizeSceneExtraction(core::ServiceRegistry& services, ArchivalRequest& request,
                                            ArchiveExtractionContext& context);
Result<std::vector<ecs::Entity>> finalizeBlocksExtraction(core::ServiceRegistry& services,
                                                          ArchiveExtractionContext& context);

}  // namespace qor::scene::archival
