// Knockout: translucent text over its own background box lets what lies
// under the block show through its glyphs instead of the box. The block is
// drawn into a layer of its own in which the glyphs replace the box's
// pixels rather than blending over them.
#pragma once

namespace qor::designblocks {

struct ResolvedTextData;

// The background box draws (enabled with a CMYK or spot colour, or an sRGB
// colour with alpha), the fill is enabled and its colour is sRGB with an
// alpha below 1.
bool textKnocksOutBackground(const ResolvedTextData& resolved);

}  // namespace qor::designblocks
