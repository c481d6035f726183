/*
 * Answers block queries by reading the scene registry afresh on each call; no result is kept
 * between calls. The list queries by name, type or kind share one scan over DesignBlockTag and
 * differ only in the predicate they hand to it. The questions about the current page and the
 * viewport first try to answer from the registry alone, through a lone visible page. Only when
 * that fails do they settle the viewport and pass the proof of it, wrapped in a LaidOutScene, to
 * the scene functions.
 */
#include "engine/operations/block_lookup.h"

#include <algorithm>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/laid_out_reads.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using ecs::Entity;

const ecs::Registry& sceneRegistry(core::ServiceRegistry& services) {
  return services.get<entities::SceneEntitiesService>().registry;
}

// Every entity with DesignBlockTag that passes `keep`, sorted by id.
template <typename Keep>
std::vector<Entity> collectDesignBlocks(const ecs::Registry& registry, Keep&& keep) {
  std::vector<Entity> found;
  // A registry that has no storage for the tag gives an empty list, not an error.
  if (const auto* tagged = registry.findStorage<designblocks::DesignBlockTag>()) {
    for (const Entity entity : tagged->packed()) {
      if (keep(registry, entity)) found.push_back(entity);
    }
  }
  // Sorting makes the result independent of the order in which the storage packs its entities.
  std::sort(found.begin(), found.end());
  return found;
}

bool isGenerated(const ecs::Registry& registry, Entity entity) {
  return registry.allOf<designblocks::GeneratedDesignBlockTag>(entity);
}

bool isRenderBlock(const ecs::Registry& registry, Entity entity) {
  return registry.allOf<designblocks::RenderBlockTag>(entity);
}

// Whether the block is a scene or hangs below one.
bool belongsToScene(const ecs::Registry& registry, Entity block) {
  // A scene counts as belonging to itself, so findAllUnused does not list it.
  if (registry.allOf<scene::SceneTag>(block)) return true;
  Entity current = block;
  // A corrupt tree with a cycle must not hang the host: a walk longer than
  // the number of live entities has met one.
  for (std::size_t steps = 0; steps <= registry.alive(); ++steps) {
    // The first SceneRef met on the way up decides, beginning with the block's own. For a block in
    // a group on a page, where only the page has a SceneRef, the third round answers. A reference
    // whose index is kEntityIndexMask names no scene and ends the walk with false, without a look
    // at further parents.
    if (const auto* sceneRef = registry.tryGet<scene::SceneRef>(current)) {
      return ecs::entityIndex(sceneRef->value) != ecs::kEntityIndexMask;
    }
    const auto* parent = registry.tryGet<scene::Parent>(current);
    // The top of a tree without a scene: the block is unused.
    if (parent == nullptr) return false;
    current = parent->value;
    if (registry.allOf<scene::SceneTag>(current)) return true;
  }
  // Reached only after alive() + 1 rounds, which a tree without a cycle cannot need. Blocks caught
  // in a cycle therefore count as outside any scene.
  return false;
}

// The one page of the registry when it is the only page, visible, part of
// the current playback frame and in `scene`; null otherwise.
Entity singleVisiblePageOf(const ecs::Registry& registry, Entity scene) {
  const auto* pages = registry.findStorage<designblocks::PageTag>();
  // The count covers the whole registry, hidden pages and pages of other scenes included. With one
  // visible and one hidden page the size is 2, and the caller has to take the longer way.
  if (pages == nullptr || pages->size() != 1) return ecs::nullEntity;
  const Entity page = pages->packed().front();
  if (registry.anyOf<designblocks::HiddenTag, designblocks::ExcludedInCurrentPlaybackFrameTag>(page)) {
    return ecs::nullEntity;
  }
  // Only the page's own SceneRef is compared; its parents are not walked as in belongsToScene.
  const auto* sceneRef = registry.tryGet<scene::SceneRef>(page);
  if (sceneRef == nullptr || sceneRef->value != scene) return ecs::nullEntity;
  return page;
}

}  // namespace

std::vector<Entity> findAll(core::ServiceRegistry& services) {
  return collectDesignBlocks(sceneRegistry(services), [](const ecs::Registry& registry, Entity entity) {
    return !isGenerated(registry, entity) && !isRenderBlock(registry, entity);
  });
}

std::vector<Entity> findAllPlaceholders(core::ServiceRegistry& services) {
  std::vector<Entity> found;
  if (const auto* placeholders = sceneRegistry(services).findStorage<designblocks::IsPlaceholderTag>()) {
    // The packed list is copied because the storage is read-only here and the sort needs a list of
    // its own.
    found.assign(placeholders->packed().begin(), placeholders->packed().end());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<Entity> findAllUnused(core::ServiceRegistry& services) {
  return collectDesignBlocks(sceneRegistry(services), [](const ecs::Registry& registry, Entity entity) {
    // The walk up the tree comes last, so that it is spared for entities the two tag checks
    // already rule out.
    return !isGenerated(registry, entity) && !isRenderBlock(registry, entity) && !belongsToScene(registry, entity);
  });
}

std::vector<Entity> findByName(core::ServiceRegistry& services, const std::string& name) {
  return collectDesignBlocks(sceneRegistry(services), [&](const ecs::Registry& registry, Entity entity) {
    const auto* props = registry.tryGet<designblocks::CommonDesignBlockProps>(entity);
    // The comparison is exact, and blocks sharing a name are all listed. A block without
    // CommonDesignBlockProps does not match, not even an empty name.
    return props != nullptr && props->name == name && !isGenerated(registry, entity) &&
           !isRenderBlock(registry, entity);
  });
}

Result<std::vector<Entity>> findByType(core::ServiceRegistry& services, const std::string& typeKey) {
  // Checked first so that an unregistered key is an error, while a registered type without blocks
  // gives an empty list.
  if (services.get<designblocks::DesignBlocksRegistry>().tryGet(typeKey) == nullptr) {
    return Error(ErrorId::BLOCK_NOT_KNOWN_BLOCK_TYPE, {{"type", typeKey}});
  }
  return collectDesignBlocks(sceneRegistry(services), [&](const ecs::Registry& registry, Entity entity) {
    const auto* blockType = registry.tryGet<designblocks::DesignBlockType>(entity);
    // Render blocks are not filtered out here, unlike in findAll, so a search for a render block's
    // type can find them.
    return blockType != nullptr && blockType->key == typeKey && !isGenerated(registry, entity);
  });
}

// Kinds are not looked up in a register: an unknown one simply matches nothing. Render blocks stay
// in, as in findByType.
std::vector<Entity> findByKind(core::ServiceRegistry& services, const std::string& kind) {
  return collectDesignBlocks(sceneRegistry(services), [&](const ecs::Registry& registry, Entity entity) {
    const auto* blockKind = registry.tryGet<designblocks::DesignBlockKind>(entity);
    return blockKind != nullptr && blockKind->value == kind && !isGenerated(registry, entity);
  });
}

Result<Entity> getCurrentPage(core::ServiceRegistry& services, Entity scene) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(scene)) return Error(ErrorId::SCENE_NOT_VALID);
  // This shortcut needs no settled layout, so it must stay ahead of settleViewport to save that
  // work.
  if (const Entity page = singleVisiblePageOf(entities.registry, scene); page != ecs::nullEntity) return page;
  // A failure to settle goes back to the caller as the error. On success `fresh` is what
  // LaidOutScene asks for before it gives access to the laid-out registry.
  QOR_TRY(const entities::UpToDate fresh, settleViewport(services));
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  const Entity page = scene::findCurrentPage(entities, designblocks::LaidOutScene(fresh, entities.registry), scene,
                                             settings.camera.safeAreaInsets);
  if (page == ecs::nullEntity) return Error(ErrorId::SCENE_NO_PAGE_FOUND);
  return page;
}

std::vector<Entity> findNearestToViewportCenter(core::ServiceRegistry& services, Entity scene,
                                                const std::optional<std::string>& kind,
                                                const std::optional<std::string>& typeKey, bool pagesWanted) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(scene)) return {};
  if (pagesWanted) {
    // Neither `kind` nor `typeKey` is looked at on this path, so `pagesWanted` may be true only
    // when a page would satisfy them.
    if (const Entity page = singleVisiblePageOf(entities.registry, scene); page != ecs::nullEntity) return {page};
  }
  auto fresh = settleViewport(services);
  // A pass refused inside another one finds nothing.
  if (!fresh.hasValue()) return {};
  // The margin is a default-constructed one here, whereas getCurrentPage passes the camera's
  // safe-area insets.
  return scene::findNearestToViewportCenter(entities, designblocks::LaidOutScene(*fresh, entities.registry), scene,
                                            kind, typeKey, types::OuterMargin2D{});
}

std::vector<Entity> getPages(core::ServiceRegistry& services) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const Entity root = designblocks::DesignBlockUtils::findRootScene(entities);
  // Also covers a registry without a root scene, which leaves no pages to list.
  if (!entities.registry.valid(root)) return {};
  return designblocks::DesignBlockUtils::getPagesOfScene(root, entities);
}

}  // namespace qor::operations
