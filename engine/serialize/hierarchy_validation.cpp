/*
 * Walks the parent ids in entry order and throws at the first one the document does not know;
 * child ids are not looked at.
 */
#include "engine/serialize/hierarchy_validation.h"

#include <cereal/details/helpers.hpp>
#include <fmt/format.h>

namespace qor::serialize {

void requireKnownHierarchyParents(std::span<const HierarchyEntry> entries,
                                  const DocumentIds& known) {
  for (const HierarchyEntry& entry : entries) {
    if (!known.contains(entry.first)) {
      throw cereal::Exception(fmt::format("the hierarchy names the unknown block {}", entry.first));
    }
  }
}

}  // namespace qor::serialize
