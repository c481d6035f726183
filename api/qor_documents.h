// Helpers shared by the facade's scene and block document code.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api/qor.h"
#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::documents {

// Calls `visit` for the block, then for its fill, shape, effect blocks (in
// stack order) and in, loop and out animation blocks, each only when it is
// a live entity of the scene registry. Hierarchy children are not visited.
void forEachBlockInGraph(core::ServiceRegistry& services, ecs::Entity block,
                         const std::function<void(ecs::Entity)>& visit);

// Hands every resource URI of the block (not its graph) to `read`, then to
// `rewrite`; either may be empty.
void iterateBlockResources(core::ServiceRegistry& services, ecs::Entity block,
                           const std::function<void(const std::string&)>& read,
                           const std::function<void(std::string&)>& rewrite);

// The graph visit over a list of blocks, in list order.
void iterateResourcesInGraph(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                             const std::function<void(const std::string&)>& read,
                             const std::function<void(std::string&)>& rewrite);

// The visit over every design block of the scene registry that the engine
// did not generate, newest type component first.
void iterateSceneResources(core::ServiceRegistry& services, const std::function<void(const std::string&)>& read,
                           const std::function<void(std::string&)>& rewrite);

// The sorted, duplicate-free copy of the list.
std::vector<std::string> sortedUnique(std::vector<std::string> list);

// The schemes of `schemes` not in the sorted `allowed`, in ascending order.
std::vector<std::string> disallowedSchemes(const std::set<std::string>& schemes,
                                           const std::vector<std::string>& allowed);

// "SCENE.DISALLOWED_SCHEMES" listing the schemes, each in double quotation
// marks, separated by ", ".
Error disallowedSchemesError(const std::vector<std::string>& schemes,
                             std::source_location location = std::source_location::current());

// The common tail of the scene loads: an implicit systems update, then the
// callback with the loaded scene's id or the error; with `waitForResources`
// the id only once no resource load is running any more.
void reportLoadedScene(core::ServiceRegistry& services, Result<ecs::Entity> loaded,
                       const std::function<void(QORResult<unsigned int>)>& callback, bool waitForResources);
// The ids of the loaded blocks, or the error.
void reportLoadedBlocks(Result<std::vector<ecs::Entity>> loaded,
                        const std::function<void(QORResult<std::vector<Block>>)>& callback);

// Standard Base64 of the SHA-256 of the bytes (44 characters).
std::string sha256Base64(const std::uint8_t* data, std::size_t length);

}  // namespace qor::documents
