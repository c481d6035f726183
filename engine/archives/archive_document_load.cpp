/*
 * Loads a document and then walks the references of its blocks, replacing each one that names an
 * archive entry with the URI of that entry's buffer. The scene load also has to account for
 * references to entries without bytes and to remap the font settings. Handing the buffers over is
 * the last step of both loads. On any earlier error they still belong to the caller, who can
 * release them with discardExtractedBuffers.
 */
#include "engine/archives/archive_document_load.h"

#include <optional>
#include <set>

#include "engine/archives/archival_service.h"
#include "engine/archives/archive_font_settings.h"
#include "engine/archives/archive_resources.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/resources/buffer_operations.h"
#include "engine/resources/buffer_registry.h"
#include "engine/scene/scene_serialization_actions.h"
#include "engine/types/uri.h"

namespace qor::scene::archival {

namespace {

// The returned function keeps a reference to the map, not a copy, so the map must outlive it. A
// text that is no key gives no value.
std::function<std::optional<std::string>(const std::string&)> lookupIn(
    const std::unordered_map<std::string, std::string>& map) {
  return [&map](const std::string& reference) -> std::optional<std::string> {
    auto found = map.find(reference);
    if (found == map.end()) return std::nullopt;
    return found->second;
  };
}

// Removes the document typefaces whose fonts explain empty references;
// the references left over.
std::unordered_set<std::string> explainByTypefaces(core::ServiceRegistry& services,
                                                   std::unordered_set<std::string> emptyReferences) {
  auto* registry = services.getService<assets::AssetRegistry>();
  const std::string sourceId(assets::documentTypefacesSourceId);
  // A missing registry, or a source of another kind, ends as a null pointer here; then nothing is
  // explained and the references come back unchanged.
  auto* source = registry != nullptr ? dynamic_cast<assets::LocalAssetSource*>(registry->find(sourceId)) : nullptr;
  if (source == nullptr) return emptyReferences;
  std::vector<std::string> explained;
  for (const assets::AssetDefinition& asset : source->getAssets()) {
    if (!asset.payload->typeface) continue;
    for (const assets::Font& font : asset.payload->typeface->fonts) {
      // The erase tests and removes in one step. A typeface with two empty fonts has both
      // references erased, but its id is recorded once, thanks to the search.
      if (emptyReferences.erase(font.uri) > 0 &&
          std::find(explained.begin(), explained.end(), asset.id) == explained.end()) {
        explained.push_back(asset.id);
      }
    }
  }
  // Removal waits until the loop is over, because removing assets while iterating over the
  // source's list could invalidate the iteration.
  for (const std::string& id : explained) (void)source->removeAsset(id);
  // One notification covers all removals, and none is sent when nothing was removed.
  if (!explained.empty()) registry->notifySourceUpdated(sourceId);
  return emptyReferences;
}

// The buffers of a load that succeeded now belong to the scene.
void adoptBuffers(core::ServiceRegistry& services, const ExtractedResources& resources) {
  // Without the archival service this does nothing.
  if (auto* service = services.getService<ArchivalService>()) service->loadedBuffers().adopt(resources.buffers);
}

}  // namespace

Result<ecs::Entity> loadArchivedScene(core::ServiceRegistry& services, const std::string& document,
                                      const ExtractedResources& resources, bool applyDocumentSettings) {
  auto base = types::URI::fromString("");
  auto loaded = SceneSerializationActions::loadSceneFromString(services, document, base.value(), applyDocumentSettings);
  if (!loaded.hasValue()) return loaded.error();

  // Collects the empty entries that blocks really refer to; an empty entry nobody refers to does
  // not fail the load.
  std::unordered_set<std::string> emptyReferences;
  const auto mapped = lookupIn(resources.resourceUriByKey);
  const auto rewrite = rewriteThrough([&](const std::string& reference) -> std::optional<std::string> {
    if (resources.emptyResourceKeys.contains(reference)) {
      emptyReferences.insert(reference);
      // The reference keeps its key text, which is what explainByTypefaces compares with the font
      // URIs.
      return std::nullopt;
    }
    return mapped(reference);
  });
  const std::vector<ecs::Entity> blocks = collectAllDesignBlocks(services);
  iterateResourcesInGraph(services, blocks, {}, rewrite, std::nullopt);

  if (!emptyReferences.empty()) {
    emptyReferences = explainByTypefaces(services, std::move(emptyReferences));
    if (!emptyReferences.empty()) {
      // The set has no order, so with several bad references any one of them may be the one named.
      return makeError(ErrorId::SCENE_ARCHIVE_CORRUPTED_EMPTY_RESOURCE, {{"resource", *emptyReferences.begin()}});
    }
  }
  // Reached once the references are accepted, so a rejected scene does not change the font
  // settings here.
  remapFontSettings(services, resources.resourceUriByKey);
  adoptBuffers(services, resources);
  return loaded;
}

Result<std::vector<ecs::Entity>> loadArchivedBlocks(core::ServiceRegistry& services, const std::string& document,
                                                    const ExtractedResources& resources) {
  auto loaded = SceneSerializationActions::loadBlocksFromString(services, document, std::nullopt);
  if (!loaded.hasValue()) return loaded.error();
  // Walks just the blocks that were loaded, so blocks already in the scene keep their references.
  iterateResourcesInGraph(services, loaded.value(), {}, rewriteThrough(lookupIn(resources.resourceUriByKey)),
                          std::nullopt);
  adoptBuffers(services, resources);
  return loaded;
}

void discardExtractedBuffers(core::ServiceRegistry& services, const ExtractedResources& resources) {
  // Goes by the list of ids, not by the key map: when two entries share a key, the map knows the
  // later buffer alone, but the list has both. Must not be used after a successful load, whose
  // buffers have been adopted.
  for (const std::uint32_t id : resources.buffers) {
    services.get<resource::BufferRegistry>().destroyBuffer(id);
    resource::invalidateBuffer(services, id);
  }
}

}  // namespace qor::scene::archival
