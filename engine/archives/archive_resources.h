// Finding the resources that belong in an archive and waiting until they
// have loaded: the URIs that blocks and their render blocks report, the
// font files of the document typefaces their texts use, the three default
// font settings; and the blocks a save collects.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene::archival {

using UriSet = std::unordered_set<std::string>;
// Present only with "archival/bundleOnlyUsedFontVariants": the font files
// the texts use.
using UsedFontVariants = std::optional<UriSet>;

// Hands every resource URI of the blocks, of their render blocks (fill,
// shape, effects, blur, animations; attached blocks of attached blocks are
// not visited) and the font files of the document typefaces their texts
// name to `onRead` and then, as the stored text, to `onRewrite` (either may
// be empty). Of a typeface, only the used font variants are reported when
// `usedFontVariants` names at least one of its fonts.
void iterateResourcesInGraph(core::ServiceRegistry& services, std::span<const ecs::Entity> blocks,
                             const std::function<void(const std::string&)>& onRead,
                             const std::function<void(std::string&)>& onRewrite,
                             const UsedFontVariants& usedFontVariants);

// Settings key path -> font URI of "defaultEmojiFontFileUri",
// "defaultFontFileUri" (unless it holds the built-in default font) and
// "fallbackFontUri", for those that are set.
std::unordered_map<std::string, std::string> collectDefaultFontUris(core::ServiceRegistry& services);

// Calls `onReady` once no URI of the set is loading any more (loaded or
// failed alike): before it returns when none is, else from the resource
// registry's completion of the last one.
void waitForResources(core::ServiceRegistry& services, UriSet uris, std::function<void()> onReady);

// The font URIs of the texts among the entities.
UriSet collectTextFontUris(core::ServiceRegistry& services, std::span<const ecs::Entity> entities);
// collectTextFontUris when "archival/bundleOnlyUsedFontVariants" is on.
UsedFontVariants collectUsedFontVariants(core::ServiceRegistry& services, std::span<const ecs::Entity> entities);

// The blocks of a scene save: every design block that is not generated,
// has a SceneRef and either belongs to the scene or is a render block, in
// the order of the type storage.
std::vector<ecs::Entity> collectSceneBlocks(core::ServiceRegistry& services, ecs::Entity scene);
// The blocks of a blocks save: each block's hierarchy in visiting order,
// without the generated blocks, which its document leaves out.
std::vector<ecs::Entity> collectBlockHierarchies(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);
// Every non-generated design block of the scene registry, in the order of
// the type storage: the blocks whose references a loaded archive rewrites.
std::vector<ecs::Entity> collectAllDesignBlocks(core::ServiceRegistry& services);

// A rewrite that maps a reference through `lookup`; a reference with a
// fragment ("font.ttf#wght=700") maps its part before the "#" and keeps the
// fragment. `lookup` answers nothing for references it does not map.
std::function<void(std::string&)> rewriteThrough(
    std::function<std::optional<std::string>(const std::string&)> lookup);

}  // namespace qor::scene::archival
