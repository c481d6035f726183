// Reading an image fill's alpha coverage: where a block-space point falls in
// the mask, and whether the mask is transparent there.
#pragma once

#include <glm/vec2.hpp>

#include "engine/model/hittest/hittest_components.h"

namespace qor::gfx {
class Image;
}

namespace qor::hittest {

// The largest side of a mask.
inline constexpr int kMaxCoverageSide = 256;

// A block-space point in normalised mask coordinates, through the crop
// (translation in frame fractions, rotation, scale) and the frame size.
glm::vec2 toAlphaCoverageCoordinates(const glm::vec2& point, const HitTestAlphaCoverage& coverage);
// Whether the mask is fully transparent at (u, v), clamped to [0, 1]; an
// empty mask is never transparent.
bool sampleAlphaCoverage(const AlphaCoverageMask& mask, float u, float v);
// The mask size for an image: the longer side brought down to 256 when it
// is longer, each side at least 1.
glm::ivec2 coverageMaskSize(int width, int height);
// The alpha of a picture at the mask size: each mask pixel holds the
// largest alpha of the pixels it covers, so it is 0 only where all of them
// are transparent. Empty when the picture has no pixels.
AlphaCoverageMask makeAlphaCoverageMask(const gfx::Image& image);

}  // namespace qor::hittest
