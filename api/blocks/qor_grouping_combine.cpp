// Boolean combination: the outlines of several graphic blocks are folded
// with one path operation into a new graphic block. The facade hands the
// engine's combine operation the drawing layer's block outlines.
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_combination.h"
#include "engine/render/block_outline_path.h"

namespace qor {

QORResult<bool> QORGroupingApi::isCombinable(const std::vector<Block>& blocks) {
  return operations::checkCombinable(servicesOf(facade()), toEntities(blocks)).passed;
}

QORResult<Block> QORGroupingApi::combine(const std::vector<Block>& blocks, types::BooleanOperation operation) {
  return toBlockResult(
      operations::combine(servicesOf(facade()), toEntities(blocks), operation, &render::PathUtils::blockOutlinePath));
}

}  // namespace qor
