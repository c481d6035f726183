// Props and tags of block types that the design-block model's hierarchy,
// stacking and geometry code tests for. Owed by the track, caption and text
// blocks: until they are built these are plain records with only the fields
// the model reads. The group, page and page border records are in their
// blocks' headers, included here.
#pragma once

#include <glm/vec4.hpp>

#include "engine/designblocks/group_block.h"
#include "engine/designblocks/page_block.h"
#include "engine/designblocks/solid_border.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/timeline_props.h"

namespace qor::designblocks {

// Text blocks.
struct Text {};
// Blocks whose type measures their content for the layout (text blocks).
struct CanMeasureTag {};
// Caption blocks.
struct Caption : BaseDesignBlockProps {};

}  // namespace qor::designblocks
