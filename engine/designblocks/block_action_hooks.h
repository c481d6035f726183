// The design-block actions and utilities that block types call through a
// seam, so that a block type needs no link to the library that implements
// them. They start set to the implementations of this build; an unset hook
// means the operation is not available and the caller skips its step.
#pragma once

#include <string>

#include "engine/designblocks/design_block.h"

namespace qor::designblocks {

struct BlockActionHooks {
  // Gives a block whose shape is a line its line look (stroke on in the
  // fill's colour, fill off), keeping its size when asked.
  void (*applyLineStyling)(SceneEntitiesService& entities, Entity block, bool keepSize) = nullptr;
  // Turns the block's legacy types::Fill value into a fill render block.
  void (*migrateLegacyFill)(core::ServiceRegistry& services, Entity block) = nullptr;
  // Creates a block of the type with its default render blocks under the
  // current editor role.
  Entity (*createBlock)(core::ServiceRegistry& services, const std::string& typeKey) = nullptr;
  // Replaces the block's shape block (connecting it, restyling for a line).
  void (*setShape)(SceneEntitiesService& entities, Entity block, Entity shape, bool keepSize) = nullptr;
};

BlockActionHooks& blockActionHooks();

}  // namespace qor::designblocks
