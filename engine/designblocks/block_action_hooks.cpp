/*
 * Hands out a single mutable table, filled on the first call and shared by its callers, so a hook
 * replaced through the returned reference is replaced for all of them.
 */
#include "engine/designblocks/block_action_hooks.h"

#include "engine/designblocks/appearance.h"
#include "engine/designblocks/design_block_actions.h"
#include "engine/designblocks/legacy_blocks.h"

namespace qor::designblocks {

BlockActionHooks& blockActionHooks() {
  static BlockActionHooks hooks{
      .applyLineStyling = &DesignBlockActions::convertToLine,
      .migrateLegacyFill = &migrateLegacyFillValue,
      .createBlock = &DesignBlockActions::createBlock,
      .setShape = &DesignBlockActions::setShape,
  };
  return hooks;
}

}  // namespace qor::designblocks
