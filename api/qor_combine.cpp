// Boolean combination: the outlines of several graphic blocks are folded
// with one path operation into a new graphic block. The facade hands the
// engine's combine operation the drawing layer's block outlines.
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_combination.h"
#include "engine/render/block_outline_path.h"

namespace qor {

QORResult<bool> QOR::isCombinable(const std::vector<Block>& blocks) {
  return operations::checkCombinable(getServices(), toEntities(blocks)).passed;
}

QORResult<Block> QOR::combine(const std::vector<Block>& blocks, types::BooleanOperation operation) {
  return toBlockResult(
      operations::combine(getServices(), toEntities(blocks), operation, &render::PathUtils::blockOutlinePath));
}

}  // namespace qor
