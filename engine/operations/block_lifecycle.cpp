/*
 * Creates, copies and destroys blocks. Creation requires a type key known to DesignBlocksRegistry,
 * for blocks and fills also one from a fixed list, and then goes through createWithinBudget. A
 * copy is counted against the block budget before it is made, and is renamed and, if it is a page,
 * tagged afterwards. The checks written here come before the first change, so a call they refuse
 * leaves the scene as it was.
 */
#include "engine/operations/block_lifecycle.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/block_duplication.h"
#include "engine/serialize/block_budget.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

// The block types that createBlock makes; the others have creation methods
// of their own or are made by the engine. Both lists are fixed by the
// definition of createBlock and of fill creation.
constexpr std::array<std::string_view, 9> kCreatableBlockTypes = {
    "//velmar.qor/page",    "//velmar.qor/text",    "//velmar.qor/audio",
    "//velmar.qor/track",   "//velmar.qor/cutout",  "//velmar.qor/caption",
    "//velmar.qor/metrics", "//velmar.qor/graphic", "//velmar.qor/captionTrack",
};

// The number in the type has to follow the entries. Too small a number does not compile, while too
// large a one adds empty entries, which listed would match with an empty key.
constexpr std::array<std::string_view, 7> kCreatableFillTypes = {
    "//velmar.qor/fill/color",
    "//velmar.qor/fill/image",
    "//velmar.qor/fill/video",
    "//velmar.qor/fill/pixelStream",
    "//velmar.qor/fill/gradient/linear",
    "//velmar.qor/fill/gradient/radial",
    "//velmar.qor/fill/gradient/conical",
};

// The size is a template parameter so that one function serves both lists, of nine and of seven
// entries. Keys are compared whole, never by prefix.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), std::string_view(key)) != list.end();
}

ErrorParameters typeParameter(const std::string& typeKey) { return {{"type", typeKey}}; }

// Registered only means that the engine knows the type; whether a caller may create it is decided
// by the lists above.
bool isRegistered(core::ServiceRegistry& services, const std::string& typeKey) {
  return services.get<designblocks::DesignBlocksRegistry>().tryGet(typeKey) != nullptr;
}

// The blocks a copy of the block makes at most: the block and each block
// below it that a save writes, with the render blocks each uses.
std::size_t blocksOfCopy(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  // The block itself goes in first, so that it is counted along with what lies below it.
  std::vector<ecs::Entity> blocks{block};
  designblocks::DesignBlockUtils::collectChildren(block, entities, true, false, blocks);
  std::size_t count = 0;
  for (const ecs::Entity e : blocks) {
    // A block with one render block and two children with two each counts (1 + 1) + (1 + 2) + (1 +
    // 2) = 8. A render block used by two of the blocks is counted twice, which is why the sum is
    // an upper bound.
    count += 1 + designblocks::DesignBlockUtils::collectRenderBlocks(e, entities).size();
  }
  return count;
}

}  // namespace

Result<ecs::Entity> createBlock(core::ServiceRegistry& services, const std::string& typeKey) {
  if (!isRegistered(services, typeKey)) return Error(ErrorId::BLOCK_UNKNOWN_BLOCK_TYPE, typeParameter(typeKey));
  // The scene is not in the list either; this line comes before it to give the scene an error of
  // its own.
  if (typeKey == "//velmar.qor/scene") return Error(ErrorId::BLOCK_SCENE_CREATE_DIFFERENT);
  if (!listed(kCreatableBlockTypes, typeKey)) return Error(ErrorId::BLOCK_CREATION_NOT_ALLOWED, typeParameter(typeKey));
  // The switch is read from the settings in the main entities and not from the scene.
  const bool captionsEnabled =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).features.videoCaptionsEnabled;
  if (typeKey == "//velmar.qor/caption" && !captionsEnabled) return Error(ErrorId::BLOCK_CAPTIONS_DISABLED);
  if (typeKey == "//velmar.qor/captionTrack" && !captionsEnabled) return Error(ErrorId::BLOCK_CAPTION_TRACKS_DISABLED);

  // On failure this returns the error at once, so the lines below have a new block to work on.
  QOR_TRY(const ecs::Entity block, serialize::createWithinBudget(services, typeKey));
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  // The position is set to the origin whatever creation gave the block, but the size is only a
  // default: a type that already has one keeps it, and others get 100 by 100.
  registry.emplaceOrReplace<layout::Position>(block, layout::Position(0.0f, 0.0f));
  registry.getOrEmplace<layout::Size>(block, layout::Size(100.0f, 100.0f));
  return block;
}

Result<ecs::Entity> createFill(core::ServiceRegistry& services, const std::string& typeKey) {
  if (!isRegistered(services, typeKey)) return Error(ErrorId::BLOCK_UNKNOWN_FILL_TYPE, typeParameter(typeKey));
  if (!listed(kCreatableFillTypes, typeKey)) return Error(ErrorId::BLOCK_CREATION_NOT_ALLOWED, typeParameter(typeKey));
  // A fill block is returned as created, without the position and size that createBlock adds.
  return serialize::createWithinBudget(services, typeKey);
}

// No list is consulted, so any registered key is accepted and the choice of keys rests with the
// caller, who also picks the error id for an unknown one.
Result<ecs::Entity> createRenderBlock(core::ServiceRegistry& services, const std::string& typeKey, ErrorId unknownId) {
  if (!isRegistered(services, typeKey)) return Error(unknownId, typeParameter(typeKey));
  return serialize::createWithinBudget(services, typeKey);
}

Result<ecs::Entity> duplicate(core::ServiceRegistry& services, ecs::Entity block, bool attach) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "lifecycle/duplicate")) return std::move(*error);
  // An engine holds one scene: a copy of it would be a second, whose blocks
  // the first one's save took for its own.
  if (typeKeyOf(entities.registry, block) == "//velmar.qor/scene") return Error(ErrorId::BLOCK_SCENE_CREATE_DIFFERENT);
  // Counted over the whole subtree before anything is copied, so a refusal leaves no partial copy
  // behind.
  if (auto refused = serialize::checkBlockBudget(services, blocksOfCopy(entities, block))) return std::move(*refused);

  auto copied = scene::duplicateBlock(services, block, attach);
  if (!copied.hasValue()) return std::move(copied).error();
  const ecs::Entity copy = copied.value();
  ecs::Registry& registry = entities.registry;
  if (registry.allOf<designblocks::CommonDesignBlockProps>(copy)) {
    // Within the budget of names, so that the scene saved with the copy
    // loads again.
    const int budget = settings::getSettings(services.get<entities::MainEntitiesService>().registry).text.maxNameLength;
    // The new name is derived from the source block and not from the copy. A negative limit is
    // raised to 0 first, because -1 cast to an unsigned size would become a huge limit.
    std::string name = designblocks::DesignBlockUtils::makeDuplicateName(
        entities, block, static_cast<std::size_t>(std::max(budget, 0)));
    registry.patch<designblocks::CommonDesignBlockProps>(
        copy, [&](designblocks::CommonDesignBlockProps& props) { props.name = std::move(name); });
  }
  if (registry.allOf<designblocks::PageTag>(copy)) {
    // The tag records the page that was copied. Replacing covers a copy that already carries such
    // a tag, which would otherwise name another page.
    registry.emplaceOrReplace<designblocks::NeedsFreeLayoutAutoPositionTag>(
        copy, designblocks::NeedsFreeLayoutAutoPositionTag{block});
  }
  return copy;
}

Result<void> destroy(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "lifecycle/destroy")) return std::move(*error);
  // Tested after the scope, so a camera without the scope reports the scope error and not this
  // one.
  if (typeKeyOf(entities.registry, block) == "//velmar.qor/camera") {
    return Error(ErrorId::BLOCK_CAMERA_DESTRUCTION_NOT_ALLOWED);
  }
  designblocks::DesignBlockActions::destroyBlock(services, block);
  return {};
}

}  // namespace qor::operations
