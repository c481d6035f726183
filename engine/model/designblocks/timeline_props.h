// Props of the track and stack blocks, and the marks of the blocks they
// manage.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

// A track plays its timed children one after another.
struct Track : BaseDesignBlockProps {
  // true: the children are laid end to end from time 0; false: they keep
  // their start times and are only pushed later where they would overlap.
  bool automaticallyManageBlockOffsets = true;
  bool operator==(const Track&) const = default;
};

// A stack lines its children up in a row or column, or lays them on top of
// each other, with spacers of `spacing` between consecutive children.
struct Stack : BaseDesignBlockProps {
  types::StackAxis axis = types::StackAxis::Horizontal;
  float spacing = 48.0f;  // design units, or screen pixels with spacingInScreenspace
  bool spacingInScreenspace = true;
  bool operator==(const Stack&) const = default;
};

// A generated frame block that keeps the spacing between a stack's children.
struct SpacerTag {};
// The flexbox layout lays out the children of a block carrying this.
struct ControlsChildLayoutTag {};
// A track of an old document whose page duration is still to be carried over.
struct NeedsLegacyPageDurationSourceTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Stack>;
extern template class qor::ecs::Storage<qor::designblocks::Track>;
