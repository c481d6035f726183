// The stroke that new graphic, page and text blocks receive: disabled, grey,
// 0.8 millimetres wide in the root scene's design unit.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/types/appearance.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

struct SceneProps;

// 0.8 mm in the design unit at `dpi`: dpi × 0.8 / 25.4 pixels, 0.8
// millimetres or 0.8 / 25.4 inches. A resolution that is not a positive
// finite number counts as 300 dpi.
float defaultStrokeWidth(types::DesignUnit unit, float dpi);

// The default stroke for the root scene of `entities`; 4.0 wide when there
// is no live root scene with props.
types::Stroke createDefaultStroke(const SceneEntitiesService& entities);

}  // namespace qor::designblocks
