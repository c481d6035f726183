// Selection through the facade: each method converts the block id and calls
// the selection operation of the engine.
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_selection.h"

namespace qor {

QORResult<void> QOR::setSelectionEnabled(Block block, bool enabled) {
  return operations::setSelectionEnabled(getServices(), toEntity(block), enabled);
}

QORResult<bool> QOR::isSelectionEnabled(Block block) {
  return operations::isSelectionEnabled(getServices(), toEntity(block));
}

QORResult<bool> QOR::isSelected(Block block) { return operations::isSelected(getServices(), toEntity(block)); }

QORResult<void> QOR::setSelected(Block block, bool selected) {
  return operations::setSelected(getServices(), toEntity(block), selected);
}

QORResult<void> QOR::select(Block block) { return operations::select(getServices(), toEntity(block)); }

std::vector<Block> QOR::findAllSelected() { return toBlocks(operations::findAllSelected(getServices())); }

}  // namespace qor
