// How small a picture may decode for a drawing that shows it at a known
// size in device pixels: the smallest of the steps 1/2, 1/4 and 1/8 of its
// sides that keeps at least twice the drawn size in each direction, so that
// mipmapped or filtered sampling still has a pixel to spare each way.
#pragma once

#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

// The DecodeLimits::maxSide of that step for a picture of `width` x
// `height` (upright, as stored: Image::encodedWidth, the size the steps
// divide, not one a size limit gave it) in `format` drawn at `drawnWidth` x
// `drawnHeight`; 0 when no step keeps enough (the full decode) or the
// format is none of JPEG (decoded at the DCT scale of the step), PNG
// (decoded to the means of the step's blocks) and WebP (scaled to the size
// of the step as it is decoded).
int reducedDecodeSide(EncodedFormat format, int width, int height, float drawnWidth, float drawnHeight);

// The step a decode takes for DecodeLimits::maxSide: the largest of 1, 2, 4
// and 8 that keeps the longer `side` at maxSide or more (the side divided by
// the step, rounded down); 1 without a maxSide.
int largestStepKeeping(int side, int maxSide);

}  // namespace qor::gfx
