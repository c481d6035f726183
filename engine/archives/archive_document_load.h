// The last part of loading an archive, shared by both ways of reading one:
// the archive's entries are buffers by now; the document is loaded and the
// references of the loaded blocks that name entries are pointed at the
// buffers.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::scene::archival {

// The entries of an archive, by the key under which the document refers to
// them: "/" followed by the entry name in a scene archive, "{{scene_root}}/"
// followed by it in a blocks archive.
struct ExtractedResources {
  // Key -> "buffer://<id>" of the entry's buffer.
  std::unordered_map<std::string, std::string> resourceUriByKey;
  // Keys of scene entries without bytes (no buffer was made for them).
  std::unordered_set<std::string> emptyResourceKeys;
  // Every buffer made for the archive, destroyed again when the load fails.
  std::vector<std::uint32_t> buffers;
};

// Loads the scene document with an empty base URI (so "{{scene_root}}/"
// references arrive as "/" followed by the entry name), rewrites the
// references of every non-generated block of the scene registry, and points
// the font settings at their entries. A reference to an entry without bytes
// is "SCENE.ARCHIVE_CORRUPTED_EMPTY_RESOURCE" unless it is a font of a
// document typeface, which is then removed from the source.
Result<ecs::Entity> loadArchivedScene(core::ServiceRegistry& services, const std::string& document,
                                      const ExtractedResources& resources, bool applyDocumentSettings);

// Loads the blocks document without a base URI and rewrites the loaded
// blocks' references.
Result<std::vector<ecs::Entity>> loadArchivedBlocks(core::ServiceRegistry& services, const std::string& document,
                                                    const ExtractedResources& resources);

// Destroys the buffers made for an archive whose load failed.
void discardExtractedBuffers(core::ServiceRegistry& services, const ExtractedResources& resources);

}  // namespace qor::scene::archival
