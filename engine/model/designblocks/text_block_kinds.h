// Props and tags of the text and caption block types that the design-block
// model's hierarchy, stacking and geometry code tests for: plain records
// with only the fields the model reads, until those blocks are built.
#pragma once

#include "engine/model/designblocks/components.h"

namespace qor::designblocks {

// Text blocks.
struct Text {};
// Blocks whose type measures their content for the layout (text blocks).
struct CanMeasureTag {};
// Caption blocks.
struct Caption : BaseDesignBlockProps {};

}  // namespace qor::designblocks
