// Knockout: translucent text over its own background box lets what lies
// under the block show through its glyphs instead of the box. The block is
// drawn into a layer of its own in which the glyphs replace the box's
// pixels rather than blending over them.
#pragma once

#include "engine/types/color.h"

namespace qor::designblocks {

struct ResolvedTextData;

// The background box draws (enabled with a CMYK or spot colour, or an sRGB
// colour with alpha), the fill is enabled and its colour is sRGB with an
// alpha below 1. `box` is the box's colour as drawn (white in a masking
// pass that masks it).
bool textKnocksOutBackground(const ResolvedTextData& resolved, const types::Color& box);
// The same with the box in its own colour.
bool textKnocksOutBackground(const ResolvedTextData& resolved);

}  // namespace qor::designblocks
