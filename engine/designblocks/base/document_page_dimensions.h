// The page size a scene document records for its scene.
#pragma once

#include <optional>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/types/value_types.h"

namespace qor::designblocks {

// The page dimensions a load gives the scene `root`: those it holds where
// it has a page format, else the size of the last page among the blocks of
// `order` (zeros when that page's size is not fixed), else those it holds.
// Nothing for a root that is no scene.
std::optional<types::Size2> documentPageDimensions(const ecs::Registry& registry, ecs::Entity root,
                                                   const std::vector<ecs::Entity>& order);

// The pages of the scene `root` in child order: its own page children,
// then those of each stack among its children. The order of the pages a
// document records, so that a save, a load and a restored step of history
// all take the same last page whatever order the document lists its
// blocks in.
std::vector<ecs::Entity> scenePagesInChildOrder(const ecs::Registry& registry, ecs::Entity root);

// documentPageDimensions over scenePagesInChildOrder: what a save writes and
// a load and a restored step give the scene. The last page is searched for
// from the end of the child lists, not found among all pages.
std::optional<types::Size2> recordedScenePageDimensions(const ecs::Registry& registry, ecs::Entity root);

}  // namespace qor::designblocks
