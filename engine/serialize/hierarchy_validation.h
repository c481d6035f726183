// Checks of a document's block hierarchy against the blocks the document
// holds, made before anything of the document is built.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/serialize/document_ids.h"

namespace qor::serialize {

// One entry of a hierarchy's child lists: a parent id and its children's ids.
using HierarchyEntry = std::pair<std::uint32_t, std::vector<std::uint32_t>>;

// Every parent id of `entries` must name a block of the document (`known`),
// also one whose child list is empty. Throws cereal::Exception "the
// hierarchy names the unknown block <id>" for the first that does not, the
// failure the document readers report as the document's own error.
void requireKnownHierarchyParents(std::span<const HierarchyEntry> entries,
                                  const DocumentIds& known);

}  // namespace qor::serialize
