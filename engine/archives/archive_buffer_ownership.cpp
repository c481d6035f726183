/*
 * Keeps the ids of adopted buffers and, on release, gathers every buffer id the current scene
 * still names, then destroys the adopted ones outside that set. All references pass through one
 * parser, whatever place they come from. A new place that can name a buffer must be added to
 * namedBuffers, or its buffer is destroyed while still in use.
 */
#include "engine/archives/archive_buffer_ownership.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/archives/archive_resources.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/resources/buffer_operations.h"
#include "engine/resources/buffer_registry.h"
#include "engine/resources/buffer_uri.h"

namespace qor::scene::archival {

namespace {

// The buffer a reference names, with or without a fragment
// ("buffer://7#wght=700").
std::optional<std::uint32_t> bufferNamedBy(std::string_view reference) {
  return resource::parseBufferUri(reference.substr(0, reference.find('#')));
}

// Every buffer that the scene's blocks (with their render blocks), the
// fonts of every document typeface and the font settings name.
std::set<std::uint32_t> namedBuffers(core::ServiceRegistry& services) {
  std::set<std::uint32_t> named;
  // References that are not buffer URIs parse to nothing and are skipped.
  const auto note = [&named](const std::string& reference) {
    if (const auto id = bufferNamedBy(reference)) named.insert(*id);
  };
  iterateResourcesInGraph(services, collectAllDesignBlocks(services), note, {}, std::nullopt);
  for (const auto& [key, uri] : collectDefaultFontUris(services)) note(uri);
  auto* registry = services.getService<assets::AssetRegistry>();
  // A missing registry or a source of another class gives null, and the typefaces then add no
  // names.
  auto* source = registry != nullptr ? dynamic_cast<assets::LocalAssetSource*>(
                                           registry->find(std::string(assets::documentTypefacesSourceId)))
                                     : nullptr;
  if (source != nullptr) {
    for (const assets::AssetDefinition& asset : source->getAssets()) {
      if (!asset.payload->typeface) continue;
      for (const assets::Font& font : asset.payload->typeface->fonts) note(font.uri);
    }
  }
  return named;
}

}  // namespace

// The set ignores an id adopted twice, so no buffer is destroyed twice.
void ArchiveBufferOwnership::adopt(const std::vector<std::uint32_t>& ids) { ids_.insert(ids.begin(), ids.end()); }

void ArchiveBufferOwnership::releaseUnnamed(core::ServiceRegistry& services) {
  // With nothing adopted, the walk over the scene is saved.
  if (ids_.empty() || !services.has<resource::BufferRegistry>()) return;
  const std::set<std::uint32_t> named = namedBuffers(services);
  auto& buffers = services.get<resource::BufferRegistry>();
  // With ids 3, 7 and 9 and only 7 named, 3 and 9 are destroyed and 7 waits for the next
  // replacement. erase returns the following iterator, so only the kept branch advances by itself.
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (named.contains(*it)) {
      ++it;
      continue;
    }
    buffers.destroyBuffer(*it);
    resource::invalidateBuffer(services, *it);
    it = ids_.erase(it);
  }
}

}  // namespace qor::scene::archival
