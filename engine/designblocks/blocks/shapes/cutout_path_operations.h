// The cut line's path operations on the drawing layer: offsets through the
// path booleans and corner rounding through the corner path effect.
#pragma once

namespace qor::designblocks {

struct CutoutPathOperations;

// The operations built on gfx::offsetPath (square joins) and
// gfx::CornerPathEffect.
CutoutPathOperations makeCutoutPathOperations();

}  // namespace qor::designblocks
