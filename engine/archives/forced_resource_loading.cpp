/*
 * Requests every resource that a set of blocks needs and reports once, when the last has answered,
 * whether all became ready. The URIs are gathered per entity, first those the blocks hold
 * themselves and then the fonts of the typefaces their texts name, so that a failure can be shown
 * on the entity it belongs to. All requests share one ForcedLoadProgress, whose count must be
 * complete before the first request goes out. A failed load marks its entity with an error state
 * and fails the overall result, but the other loads run on.
 */
#include "engine/archives/forced_resource_loading.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/archives/scene_resources.h"
#include "engine/assets/asset_registry.h"
#include "engine/assets/local_asset_source.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/resources/resource_registry.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"
#include "engine/utils/string_utils.h"

namespace qor::scene::archival {

namespace {

using UrisByEntity = std::unordered_map<ecs::Entity, std::set<std::string>>;

// No blocks means the whole scene. Blocks that lie within each other put an entity in the list
// twice, which does no harm: the URIs end up in a set per entity.
std::vector<ecs::Entity> visitList(const entities::SceneEntitiesService& entities, const std::vector<ecs::Entity>& blocks) {
  if (blocks.empty()) return allSceneBlocks(entities);
  std::vector<ecs::Entity> list;
  for (const ecs::Entity block : blocks) {
    visitHierarchy(entities, block, [&](ecs::Entity, ecs::Entity entity) { list.push_back(entity); });
  }
  return list;
}

// The URIs each entity of the blocks' resource graphs holds.
UrisByEntity collectBlockUris(core::ServiceRegistry& services, const std::vector<ecs::Entity>& list) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& types = services.get<designblocks::DesignBlocksRegistry>();
  UrisByEntity uris;
  // The URIs are filed under the entity visited, so a failure lands on an attached block itself
  // and not on the block it hangs from. Entities without a block type are passed over.
  const auto visit = [&](ecs::Entity x) {
    const auto* type = entities.registry.tryGet<designblocks::DesignBlockType>(x);
    if (type == nullptr) return;
    types.get(type->key).iterateResources(
        entities, x,
        [&](const std::string& uri) {
          // Blank URIs stand for no resource and are dropped here, so an unset field does not fail
          // the load.
          if (!utils::isWhitespace(uri)) uris[x].insert(uri);
        },
        {});
  };
  for (const ecs::Entity entity : list) {
    if (!entities.registry.valid(entity)) continue;
    visit(entity);
    for (const ecs::Entity attached : designblocks::DesignBlockUtils::collectRenderBlocks(entity, entities)) visit(attached);
  }
  return uris;
}

// The fonts of the typefaces the texts name, each for the last text naming
// it; texts without a typeface use the default font.
void collectTextFonts(core::ServiceRegistry& services, const std::vector<ecs::Entity>& list, UrisByEntity& uris) {
  // Works in two steps: the texts first give a map from typeface name to entity, then the typeface
  // assets are searched for those names. If texts A and B both name one typeface, B overwrites A
  // as its owner, and its fonts are requested once, for B.
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const std::string defaultFont =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).defaultFontFileUri;
  std::unordered_map<std::string, ecs::Entity> owners;
  for (const ecs::Entity entity : list) {
    const auto* text = registry.valid(entity) ? registry.tryGet<designblocks::Text>(entity) : nullptr;
    if (text == nullptr) continue;
    if (!text->typeface.empty()) {
      owners[text->typeface] = entity;
    } else {
      // Filed under each such text, so every one of them shows the failure if the default font
      // does not load.
      uris[entity].insert(defaultFont);
    }
    // Runs may name typefaces of their own, whatever the text itself names.
    for (const auto& run : text->textRuns) {
      if (!run.typeface.empty()) owners[run.typeface] = entity;
    }
  }
  if (owners.empty()) return;
  assets::LocalAssetSource* typefaces = assets::documentTypefaceSource(services.get<assets::AssetRegistry>());
  // Without this source the named typefaces add no fonts; the default font entered above stays.
  if (typefaces == nullptr) return;
  for (const assets::AssetDefinition& asset : typefaces->getAssets()) {
    if (!asset.payload->typeface) continue;
    const auto owner = owners.find(asset.payload->typeface->name);
    // A typeface that no listed text names is not loaded.
    if (owner == owners.end()) continue;
    for (const assets::Font& font : asset.payload->typeface->fonts) uris[owner->second].insert(font.uri);
  }
}

// Whether the entity still holds `uri`: one given another URI while the
// load ran loads that one, and this failure is not its own.
bool stillHolds(core::ServiceRegistry& services, ecs::Entity entity, const std::string& uri) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const auto* type = entities.registry.valid(entity) ? entities.registry.tryGet<designblocks::DesignBlockType>(entity)
                                                     : nullptr;
  // An entity destroyed during the load holds nothing, so no error is put on it.
  if (type == nullptr) return false;
  bool held = false;
  // Reads the fields as they are now, not as they were when the load began.
  services.get<designblocks::DesignBlocksRegistry>().get(type->key).iterateResources(
      entities, entity, [&](const std::string& candidate) { held = held || candidate == uri; }, {});
  return held;
}

// Shared by the answers of one call; `failed` stays set once any load has failed.
struct ForcedLoadProgress {
  int pending = 0;
  bool failed = false;
  std::function<void(Result<void>)> done;
};

}  // namespace

void forceLoadResources(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                        std::function<void(Result<void>)> done) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const std::vector<ecs::Entity> list = visitList(entities, blocks);
  const UrisByEntity owned = collectBlockUris(services, list);
  // The copy without fonts is kept, as it later tells an entity's own URIs from those of its
  // typefaces.
  UrisByEntity uris = owned;
  collectTextFonts(services, list, uris);
  auto progress = std::make_shared<ForcedLoadProgress>();
  // Counts everything before requesting anything, since a resource may answer at once and would
  // otherwise bring the count to zero too early. A URI held by two entities counts twice and is
  // requested twice, once for each.
  for (const auto& [entity, set] : uris) {
    for (const std::string& uri : set) {
      // Blank URIs of the blocks were dropped earlier, so one found here is the default font or a
      // font of a typeface. The call ends before any request is made.
      if (utils::isWhitespace(uri)) return done(makeError(ErrorId::FETCH_URI_INVALID, {{"uri", uri}}));
      ++progress->pending;
    }
  }
  // With no request there would be no answer to call `done`.
  if (progress->pending == 0) return done(Result<void>());
  // Moved only now, because the early returns above still call it.
  progress->done = std::move(done);
  auto& resources = services.get<resource::ResourceRegistry>();
  for (const auto& [entity, set] : uris) {
    // The error of an earlier load goes before this entity's requests, so that a failure answered
    // at once is not wiped out.
    if (entities.registry.allOf<designblocks::ErrorState>(entity)) entities.registry.remove<designblocks::ErrorState>(entity);
    const auto own = owned.find(entity);
    for (const std::string& uri : set) {
      // A URI of the entity's own fields fails it only while it still holds
      // it; the fonts of a text's typefaces are no field of the text.
      const bool named = own != owned.end() && own->second.contains(uri);
      // The answer copies the entity, the URI and the flag, as the local maps are gone when it
      // comes later; the service registry is kept by pointer and must outlive the load.
      resources.requestResource(
          uri, resource::ResourceLifetime::Referenced,
          [services = &services, progress, entity = entity, uri, named](const resource::Resource& loaded) {
            if (loaded.state != resource::ResourceState::Ready) {
              // The overall result fails even when the entity has since moved on to another URI
              // and is not marked.
              progress->failed = true;
              if (!named || stillHolds(*services, entity, uri)) {
                designblocks::BlockStateOps::applyResourceState(services->get<entities::SceneEntitiesService>(),
                                                               entity, loaded, uri,
                                                               designblocks::BlockErrorType::FILE_FETCH_FAILED);
              }
            }
            // Reached by ready and failed loads alike; with three requests the first two answers
            // return here and the third reports.
            if (--progress->pending > 0) return;
            progress->done(progress->failed ? Result<void>(makeError(ErrorId::ENCODE_NOT_ALL_RESOURCES_LOADED))
                                            : Result<void>());
          },
          true);
    }
  }
}

}  // namespace qor::scene::archival
