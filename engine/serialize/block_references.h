// The blocks a document names and how they refer to one another: page
// titles (never written), the render-block references mapped from document
// ids to the blocks made and checked for their kinds, and the types' fix-ups
// after a read.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/registry.h"
#include "engine/serialize/blocks_by_id.h"
#include "engine/utils/function_ref.h"

namespace qor::designblocks {
struct DesignBlockKind;
}

namespace qor::editor::sceneio {

using ecs::Entity;

// Whether the block is the title of a page, which documents leave out.
bool isPageTitle(const ecs::Registry& registry, Entity e);
// Whether a block of this kind is the title of a page.
bool isPageTitleKind(const designblocks::DesignBlockKind& kind);

template <typename T>
void addTag(ecs::Registry& registry, Entity e) {
  registry.getOrEmplace<T>(e);
}

// The blocks a load made: by document id, and in the order they were made.
struct LoadedBlocks {
  serialize::BlocksById byId;
  std::vector<Entity> order;
};

// Rewrites the render-block references through `map` (document id to
// entity). Ids the document does not hold are dropped.
void remapReferences(ecs::Registry& registry, Entity block, utils::FunctionRef<Entity(Entity)> map);

// Checks that the render-block references of the read blocks name render
// blocks, that no two blocks name one shape block (a shape serves one
// block), and that the hierarchy holds design blocks only.
void checkReferenceKinds(ecs::Registry& registry, const serialize::BlocksById& byId,
                         const std::unordered_map<std::uint32_t, std::uint32_t>& parents);

// Maps the references of every block from document ids to the blocks made;
// ids the document does not hold are dropped. Then connectRenderBlockUsers.
void remapAllReferences(ecs::Registry& registry, const LoadedBlocks& blocks);

// Gives each render block of `order` the blocks of `order` that refer to it
// as its users (connections), whatever the document listed: a render block
// lives while a block that refers to it does.
void connectRenderBlockUsers(ecs::Registry& registry, const std::vector<Entity>& order);

// The post-read fix-ups of the blocks' types.
void runPostDeserialize(core::ServiceRegistry& services, const std::vector<Entity>& order);

}  // namespace qor::editor::sceneio
