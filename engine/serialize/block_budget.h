// The blocks a scene may hold. A document makes at most "documents/maxBlocks"
// blocks, and the methods that make blocks (creating, duplicating, grouping,
// pasting a block set, importing) make none beyond the same setting, so that
// what they build saves and loads again under the same settings. Counted
// are the blocks a save writes: design blocks with the fills, shapes,
// effects, blurs and animations they use; generated blocks are not.
#pragma once

#include <cstddef>
#include <optional>
#include <source_location>
#include <span>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/registry.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/result/result.h"

namespace qor::serialize {

// The entities of the scene registry kept free for the engine's own: those
// a block's type makes with it beyond the block counted (a page's and a
// text's fill and shape), the scratch entities a load reads into, and the
// handles, outlines, requests and commands of editing and drawing. Each of
// these comes a few at a time, so 65536 (one in sixteen of the registry's
// capacity) holds them many times over while leaving the blocks nearly a
// million.
inline constexpr std::size_t kEngineEntityReserve = std::size_t{1} << 16;

// The blocks that may still be made where `room` entities are free: the
// room less the reserve.
std::size_t blockRoom(std::size_t room);

// Nothing while `adding` blocks fit in blockRoom(room), else
// "BLOCK.TOO_MANY_BLOCKS", naming the limit (the registry's capacity less the
// reserve) and the room left.
std::optional<Error> checkEntityRoom(std::size_t room, std::size_t adding,
                                     std::source_location location = std::source_location::current());

// The blocks of the scene registry a save may write (page titles, which it
// leaves out, among them).
std::size_t heldBlocks(const ecs::Registry& registry);

// Nothing while the scene registry has room for `adding` more blocks
// (checkEntityRoom's error otherwise) and the scene with them holds at most
// "documents/maxBlocks", else "UTILS.SETTING_LIMIT_EXCEEDED": "The number of
// blocks <n> is above the limit of <limit> set by "documents/maxBlocks"."
std::optional<Error> checkBlockBudget(core::ServiceRegistry& services, std::size_t adding,
                                      std::source_location location = std::source_location::current());

// Nothing when a document of `written`, the blocks a save of `registry`
// writes (each one's parents among them), is one its reader takes under
// `settings` (at most "documents/maxBlocks" blocks, none with more than
// "documents/maxHierarchyDepth" ancestors; each block is climbed past once),
// else "UTILS.SETTING_LIMIT_EXCEEDED" for the first limit it passes: "The number of blocks <n> is above the limit of
// <limit> set by "documents/maxBlocks".", or "Block <id>'s number of
// ancestors <n> is above the limit of <limit> set by
// "documents/maxHierarchyDepth"." for the first block beyond it.
std::optional<Error> checkWrittenBlocks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                        std::span<const ecs::Entity> written);

// `made`, a block just made (a page and a text make their fill and shape
// with them), while the scene holds at most "documents/maxBlocks"; beyond
// it the block is destroyed again and checkBlockBudget's error returned.
Result<ecs::Entity> keptWithinBudget(core::ServiceRegistry& services, ecs::Entity made,
                                     std::source_location location = std::source_location::current());

// A new block of the type, refused with checkBlockBudget's error before it
// is made when there is no room for it, and taken back as keptWithinBudget
// does when what its type makes with it leaves the scene over the budget.
Result<ecs::Entity> createWithinBudget(core::ServiceRegistry& services, const std::string& typeKey,
                                       std::source_location location = std::source_location::current());

}  // namespace qor::serialize
