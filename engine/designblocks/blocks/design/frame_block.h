// The frame block: an empty, invisible design block that only occupies
// space in a layout (stacks use frame blocks as spacers). It adds nothing to
// the common block components and has no document keys of its own.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

// Marks frame blocks.
struct Frame : BaseDesignBlockProps {
  bool operator==(const Frame&) const = default;
};

inline constexpr const char* kFrameTypeKey = "//velmar.qor/frame";

class FrameBlock final : public DesignBlock<FrameBlock, Frame> {};

}  // namespace qor::designblocks
