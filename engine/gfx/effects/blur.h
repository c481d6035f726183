// A Gaussian blur of effect images, approximated by three box blurs per axis
// (running sums, so the cost does not grow with the radius). Edges mirror.
#pragma once

#include "engine/gfx/effects/image.h"
#include "engine/gfx/effects/reduced_picture.h"

namespace qor::gfx {

// How an effect blur works out a wide sigma: `reducedWhereWide` blurs
// sigmas of kReducedBlurFrom pixels or more in a picture whose larger side
// is kReducedBlurPicture pixels or more (a smaller one costs little) and
// whose smaller side spans kReducedBlurSigmasAcross of either sigma over a
// copy of the picture reduced by square cells, as large as keeps the
// sigmas over them at kReducedBlurSigma or more, and samples it back
// bilinearly, so that its cost goes with the picture's area over the
// cell's. A blur of sigma 24 changes over a cell by little; where the
// blur reaches across most of a side its box passes wrap round the
// mirrored edges, which cells would change. `exact` blurs every pixel.
enum class BlurWork { exact, reducedWhereWide };
inline constexpr float kReducedBlurFrom = 72.0f;
inline constexpr int kReducedBlurPicture = 1024;
inline constexpr float kReducedBlurSigma = 24.0f;
inline constexpr float kReducedBlurSigmasAcross = 8.0f;

// The blurred image. A sigma that is not finite or below 0.5 leaves that
// axis unblurred; sigmas are capped at twice the larger side of the
// picture. A part of a picture blurs as the whole would where it holds
// what the blur reads (effectBlurInputFor, or blurInputFor for `exact`); nearer its
// edges than that its pixels mirror its own. Where it reduces the picture,
// `reduced` may give its cells in place of those of `image` (of the same
// cell and picture, holding reducedBlurCellsFor of the pixels to write):
// then `image` need hold only the pixels to write.
EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY,
                            BlurWork work = BlurWork::reducedWhereWide, const ReducedPicture* reduced = nullptr);

// The side of the cells blurEffectImage reduces a picture of `extent`
// pixels by for these sigmas: 1 where it blurs every pixel.
int reducedBlurCell(float sigmaX, float sigmaY, glm::ivec2 extent);

// How far the blur of one axis reads on each side of a pixel, in pixels,
// in a picture whose larger side is `largerSide`: 0 for an axis it leaves
// unblurred.
int blurReach(float sigma, int largerSide);

// The pixels a blur of a picture of `extent` pixels reads to write `needed`.
FilterRect blurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed);

// The pixels blurEffectImage (as it works by default) reads to write
// `needed`: those of blurInputFor, or where it reduces the picture, the
// cells the reduced blur reads and the one more each way it samples
// between.
FilterRect effectBlurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed);

// Where blurEffectImage reduces a picture of `extent` pixels
// (reducedBlurCell > 1), the cells it reads to write `needed`, within the
// picture of cells.
FilterRect reducedBlurCellsFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed);

}  // namespace qor::gfx
