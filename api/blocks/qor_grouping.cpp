// Grouping: blocks of one page go under a new group block, groups are
// dissolved again, and the selection moves into a group and out of it.
// Each method converts the block ids and calls the grouping operation.
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_grouping.h"

namespace qor {

QORResult<bool> QORGroupingApi::isGroupable(const std::vector<Block>& blocks) {
  return operations::isGroupable(servicesOf(facade()), toEntities(blocks));
}

QORResult<Block> QORGroupingApi::group(const std::vector<Block>& blocks) {
  return toBlockResult(operations::group(servicesOf(facade()), toEntities(blocks)));
}

QORResult<void> QORGroupingApi::ungroup(Block block) {
  return operations::ungroup(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORGroupingApi::enterGroup(Block block) {
  return operations::enterGroup(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORGroupingApi::exitGroup(Block block) {
  return operations::exitGroup(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
