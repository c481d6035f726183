// Selection through the facade: each method converts the block id and calls
// the selection operation of the engine.
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_selection.h"

namespace qor {

// Passes each selection call straight to an engine operation: the facade supplies the service
// registry and toEntity turns the block id into an entity. Nothing is checked or kept here, so an
// error for a block comes from the operation and goes back unchanged.
QORResult<void> QOREditorApi::setSelectionEnabled(Block block, bool enabled) {
  return operations::setSelectionEnabled(servicesOf(facade()), toEntity(block), enabled);
}

QORResult<bool> QOREditorApi::isSelectionEnabled(Block block) {
  return operations::isSelectionEnabled(servicesOf(facade()), toEntity(block));
}

QORResult<bool> QOREditorApi::isSelected(Block block) {
  return operations::isSelected(servicesOf(facade()), toEntity(block));
}

QORResult<void> QOREditorApi::setSelected(Block block, bool selected) {
  return operations::setSelected(servicesOf(facade()), toEntity(block), selected);
}

QORResult<void> QOREditorApi::select(Block block) { return operations::select(servicesOf(facade()), toEntity(block)); }

// Returns a plain vector rather than a QORResult, so it has no way to report an error.
std::vector<Block> QOREditorApi::findAllSelected() {
  return toBlocks(operations::findAllSelected(servicesOf(facade())));
}

}  // namespace qor
