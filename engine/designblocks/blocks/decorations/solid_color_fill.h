// The page margin fill decoration: a generated design block of type
// "SolidColorFill" that tints the margin band around a page, leaving the
// page itself unpainted. Unrelated to the colour fill render block. It has
// no document entry of its own.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/model/designblocks/solid_color_fill_props.h"

namespace qor::designblocks {

class SolidColorFill final : public DesignBlock<SolidColorFill, SolidColorFillProps> {};

}  // namespace qor::designblocks
