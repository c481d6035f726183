// The page size a scene document records for its scene.
#pragma once

#include <optional>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/types/value_types.h"

namespace qor::serialize {

// The page dimensions a load gives the scene `root`: those it holds where
// it has a page format, else the size of the last page among the blocks of
// `order` (the blocks in the document's order; zeros when that page's size
// is not fixed), else those it holds. Nothing for a root that is no scene.
std::optional<types::Size2> documentPageDimensions(const ecs::Registry& registry, ecs::Entity root,
                                                   const std::vector<ecs::Entity>& order);

}  // namespace qor::serialize
