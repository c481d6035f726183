// Grouping: blocks of one page go under a new group block, groups are
// dissolved again, and the selection moves into a group and out of it.
// Each method converts the block ids and calls the grouping operation.
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_grouping.h"

namespace qor {

QORResult<bool> QOR::isGroupable(const std::vector<Block>& blocks) {
  return operations::isGroupable(getServices(), toEntities(blocks));
}

QORResult<Block> QOR::group(const std::vector<Block>& blocks) {
  return toBlockResult(operations::group(getServices(), toEntities(blocks)));
}

QORResult<void> QOR::ungroup(Block block) { return operations::ungroup(getServices(), toEntity(block)); }

QORResult<void> QOR::enterGroup(Block block) { return operations::enterGroup(getServices(), toEntity(block)); }

QORResult<void> QOR::exitGroup(Block block) { return operations::exitGroup(getServices(), toEntity(block)); }

}  // namespace qor
