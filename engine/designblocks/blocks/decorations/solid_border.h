// The page border decoration: a generated design block of type
// "SolidBorder" that outlines a page (or its margin) with a thin line. It
// has no document entry of its own.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/solid_border_props.h"

namespace qor::designblocks {

class SolidBorder final : public DesignBlock<SolidBorder, SolidBorderProps> {};

}  // namespace qor::designblocks
