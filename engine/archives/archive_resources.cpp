/*
 * Finds the resource URIs held by design blocks, hands them to callbacks that read or replace
 * them, and calls back once a set of URIs has settled. The walk has two passes: each block and its
 * render blocks report through their registered block type, then the fonts of the document
 * typefaces named by the texts follow. A wait handles one URI at a time and carries its state from
 * callback to callback through a shared pointer, so the service registry must outlive it.
 */
#include "engine/archives/archive_resources.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/assets/asset_source.h"
#include "engine/assets/local_asset_source.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::scene::archival {

namespace {

constexpr std::string_view kBuiltInDefaultFont = "bundle://velmar.dravik/fonts/velmar_font_inter_semibold.otf";

// The block type is looked up by its key and decides itself which of its strings are resources. An
// entity without a DesignBlockType is passed over silently.
void visitBlock(core::ServiceRegistry& services, ecs::Entity block, const std::function<void(const std::string&)>& onRead,
                const std::function<void(std::string&)>& onRewrite) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto* type = entities.registry.tryGet<designblocks::DesignBlockType>(block);
  if (type == nullptr) return;
  designblocks::IDesignBlock& blockType = services.get<designblocks::DesignBlocksRegistry>().get(type->key);
  blockType.iterateResources(entities, block, onRead, onRewrite);
}

// Null both when no asset registry is registered and when the source under this id is no
// LocalAssetSource; the caller takes either as "no document typefaces".
assets::LocalAssetSource* documentTypefaces(core::ServiceRegistry& services) {
  auto* registry = services.getService<assets::AssetRegistry>();
  if (registry == nullptr) return nullptr;
  return dynamic_cast<assets::LocalAssetSource*>(registry->find(std::string(assets::documentTypefacesSourceId)));
}

// The second pass: the fonts of the document typefaces the texts name.
void visitTypefaceFonts(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                        const std::function<void(const std::string&)>& onRead,
                        const std::function<void(std::string&)>& onRewrite, const UsedFontVariants& used) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // A set, so a typeface named by a block and again by several of its runs has its fonts reported
  // once per matching asset.
  UriSet names;
  for (const ecs::Entity block : blocks) {
    const auto* text = registry.valid(block) ? registry.tryGet<designblocks::Text>(block) : nullptr;
    if (text == nullptr) continue;
    if (!text->typeface.empty()) names.insert(text->typeface);
    for (const auto& run : text->textRuns) {
      if (!run.typeface.empty()) names.insert(run.typeface);
    }
  }
  if (names.empty()) return;
  assets::LocalAssetSource* source = documentTypefaces(services);
  if (source == nullptr) return;
  for (assets::AssetDefinition& asset : source->getAssets()) {
    // Assets are matched by typeface name, not by id, so each asset that carries a wanted name is
    // visited.
    if (!asset.payload->typeface || !names.contains(asset.payload->typeface->name)) continue;
    auto& fonts = asset.payload.edit().typeface->fonts;
    // Filtering needs at least one match within this typeface. With fonts A, B, C and used {B},
    // only B is reported; with used {X} nothing matches, so `filtered` is false and all three are
    // reported.
    const bool filtered = used && std::any_of(fonts.begin(), fonts.end(), [&](const assets::Font& font) {
                            return used->contains(font.uri);
                          });
    for (assets::Font& font : fonts) {
      if (filtered && !used->contains(font.uri)) continue;
      if (onRead) onRead(font.uri);
      if (onRewrite) onRewrite(font.uri);
    }
  }
}

// State of one wait, owned jointly by whichever callback is outstanding. `services` is a plain
// pointer and does not keep the registry alive.
struct ResourceWait {
  core::ServiceRegistry* services = nullptr;
  UriSet remaining;
  std::function<void()> onReady;
};

// The bytes of a resource that still arrives by ranges (a streamed video)
// are asked for from the first missing chunk on, at most kReadAhead at a
// time; false once they are all there or will not come.
bool readOnWhileStreaming(const resource::Resource& entry) {
  constexpr std::uint64_t kChunk = 2097152;
  constexpr std::uint64_t kReadAhead = 16777216;
  const auto& data = entry.data;
  // A size of 0 has to end here as well: there would be no range to ask for, and continueWaiting
  // would keep putting itself off.
  if (entry.state != resource::ResourceState::Ready || !data || data->isComplete() || data->hasFailed() ||
      !data->supportsRangeReads() || data->getSize() == 0) {
    return false;
  }
  const std::uint64_t size = data->getSize();
  // Steps over the chunks that are there already. With 5 MiB in total and only the first 2 MiB
  // present, `missing` stops at 2 MiB and the prefetch asks for 2 to 5 MiB.
  std::uint64_t missing = 0;
  while (missing < size && data->isRangeAvailable(missing, std::min(size, missing + kChunk))) missing += kChunk;
  // When no chunk is missing but the data is not marked complete yet, nothing is requested and the
  // answer is still true, so the caller looks again later.
  if (missing < size) data->prefetch(missing, std::min(size, missing + kReadAhead));
  return true;
}

// Each run either calls onReady or leaves one continuation behind: a deferred command for a
// streaming resource, or a completion callback for a pending one. Settled resources are dropped in
// the loop without leaving it.
void continueWaiting(std::shared_ptr<ResourceWait> wait) {
  auto& resources = wait->services->get<resource::ResourceRegistry>();
  while (!wait->remaining.empty()) {
    // Copied, because the erase below destroys the set's own string while `uri` is still needed
    // for the request.
    const std::string uri = *wait->remaining.begin();
    const resource::Resource entry =
        resources.getResource(*wait->services, uri, resource::ResourceLifetime::Referenced, false);
    if (readOnWhileStreaming(entry)) {
      // Looked at again on the next update.
      core::ServiceRegistry& services = *wait->services;
      // The URI stays in `remaining`, so the deferred run examines the same resource again. The
      // queued function holds the shared state alive until then.
      services.get<commands::CommandQueue>().defer(
          commands::ExecuteFunction{[wait]() mutable { continueWaiting(std::move(wait)); }},
          services.get<entities::MainEntitiesService>());
      return;
    }
    // Erased before the request, so that the completion carries on with the next URI whether this
    // one loaded or failed.
    wait->remaining.erase(wait->remaining.begin());
    if (entry.state != resource::ResourceState::Pending) continue;
    resources.requestResource(
        uri, resource::ResourceLifetime::Referenced, [wait](const resource::Resource&) { continueWaiting(wait); },
        false);
    // The callback now owns the rest of the wait; going on in this loop would run two
    // continuations over the same set.
    return;
  }
  // Moved out first, so whatever onReady captured is released after the call even if another
  // callback still holds the state. It must not be empty, as it is called unchecked.
  auto ready = std::move(wait->onReady);
  ready();
}

}  // namespace

void iterateResourcesInGraph(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                             const std::function<void(const std::string&)>& onRead,
                             const std::function<void(std::string&)>& onRewrite,
                             const UsedFontVariants& usedFontVariants) {
  if (blocks.empty()) return;
  auto& entities = services.get<entities::SceneEntitiesService>();
  for (const ecs::Entity block : blocks) {
    if (!entities.registry.valid(block)) continue;
    visitBlock(services, block, onRead, onRewrite);
    // A render block that is also in `blocks`, as collectSceneBlocks allows, can be visited twice.
    // The callbacks must therefore cope with being handed the same string again.
    for (const ecs::Entity attached : designblocks::DesignBlockUtils::collectRenderBlocks(block, entities)) {
      visitBlock(services, attached, onRead, onRewrite);
    }
  }
  visitTypefaceFonts(services, blocks, onRead, onRewrite, usedFontVariants);
}

std::unordered_map<std::string, std::string> collectDefaultFontUris(core::ServiceRegistry& services) {
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  std::unordered_map<std::string, std::string> fonts;
  if (!settings.defaultEmojiFontFileUri.empty()) fonts.emplace("defaultEmojiFontFileUri", settings.defaultEmojiFontFileUri);
  // Only an exact match with the built-in URI is left out, and only for this setting; the emoji
  // and fallback fonts are reported whatever they hold.
  if (!settings.defaultFontFileUri.empty() && settings.defaultFontFileUri != kBuiltInDefaultFont) {
    fonts.emplace("defaultFontFileUri", settings.defaultFontFileUri);
  }
  if (!settings.fallbackFontUri.empty()) fonts.emplace("fallbackFontUri", settings.fallbackFontUri);
  return fonts;
}

void waitForResources(core::ServiceRegistry& services, UriSet uris, std::function<void()> onReady) {
  auto wait = std::make_shared<ResourceWait>();
  wait->services = &services;
  wait->remaining = std::move(uris);
  wait->onReady = std::move(onReady);
  continueWaiting(std::move(wait));
}

UriSet collectTextFontUris(core::ServiceRegistry& services, std::span<const ecs::Entity> entities) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  UriSet fonts;
  for (const ecs::Entity entity : entities) {
    const auto* text = registry.valid(entity) ? registry.tryGet<designblocks::Text>(entity) : nullptr;
    if (text == nullptr) continue;
    if (!text->fontFileUri.empty()) fonts.insert(text->fontFileUri);
    for (const auto& run : text->textRuns) {
      // A run's font is optional; a run without one, or with an empty one, adds nothing.
      if (run.font && !run.font->empty()) fonts.insert(*run.font);
    }
  }
  return fonts;
}

UsedFontVariants collectUsedFontVariants(core::ServiceRegistry& services, std::span<const ecs::Entity> entities) {
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // Nothing and an empty set have the same effect in visitTypefaceFonts: no font matches an empty
  // set, so typefaces are reported whole.
  if (!settings.archival.bundleOnlyUsedFontVariants) return std::nullopt;
  return collectTextFontUris(services, entities);
}

std::vector<ecs::Entity> collectSceneBlocks(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<ecs::Entity> blocks;
  const auto* storage = registry.findStorage<designblocks::DesignBlockType>();
  if (storage == nullptr) return blocks;
  // Counts down with an unsigned index: three blocks give 2, 1, 0, and an empty storage never
  // enters the loop.
  for (std::size_t i = storage->size(); i-- > 0;) {
    const ecs::Entity block = storage->at(i);
    if (registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) continue;
    const auto* ref = registry.tryGet<SceneRef>(block);
    if (ref == nullptr) continue;
    // Render blocks are kept whichever scene their SceneRef names; other blocks must belong to
    // `scene`.
    if (ref->value == scene || registry.allOf<designblocks::RenderBlockTag>(block)) blocks.push_back(block);
  }
  return blocks;
}

std::vector<ecs::Entity> collectBlockHierarchies(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  std::vector<ecs::Entity> collected;
  // Generated blocks (a page's title) stay out of the document, and so do
  // the fonts and pictures they use.
  for (const ecs::Entity block : blocks) {
    visitHierarchy(entities, block, [&](ecs::Entity, ecs::Entity entity) {
      // The tag is tested for each visited entity by itself, so leaving out a generated block does
      // not leave out the blocks visited below it.
      if (!entities.registry.allOf<designblocks::GeneratedDesignBlockTag>(entity)) collected.push_back(entity);
    });
  }
  return collected;
}

std::vector<ecs::Entity> collectAllDesignBlocks(core::ServiceRegistry& services) {
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::vector<ecs::Entity> blocks;
  const auto* storage = registry.findStorage<designblocks::DesignBlockType>();
  if (storage == nullptr) return blocks;
  for (std::size_t i = storage->size(); i-- > 0;) {
    const ecs::Entity block = storage->at(i);
    if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(block)) blocks.push_back(block);
  }
  return blocks;
}

std::function<void(std::string&)> rewriteThrough(std::function<std::optional<std::string>(const std::string&)> lookup) {
  return [lookup = std::move(lookup)](std::string& reference) {
    // An empty reference means no resource and does not reach `lookup`.
    if (reference.empty()) return;
    // The whole reference is tried first, so a mapping made for a URI including its fragment wins
    // over one for the part before it.
    if (auto mapped = lookup(reference)) {
      reference = std::move(*mapped);
      return;
    }
    const std::size_t hash = reference.find('#');
    if (hash == std::string::npos || hash == 0) return;
    if (auto mapped = lookup(reference.substr(0, hash))) reference = *mapped + reference.substr(hash);
  };
}

}  // namespace qor::scene::archival
