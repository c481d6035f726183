// The line shape's props, which the legacy line shares. The block actions,
// which come before the shape blocks among the design blocks' folders, ask
// for them (what turns a block into a line, and its stroke's rule), so they
// stand here rather than with the line's block.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// A line has no settings of its own: its owner's frame gives its length and
// direction, its owner's stroke its look.
struct LineShape : BaseDesignBlockProps {
  bool operator==(const LineShape&) const = default;
};

}  // namespace qor::designblocks

// The storage is compiled once, in engine/model/component_storages.cpp; the
// units that use it call that code.
extern template class qor::ecs::Storage<qor::designblocks::LineShape>;
