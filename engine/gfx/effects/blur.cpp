/*
 * Blurs an effect image either at full size or, for wide sigmas in large pictures, over a copy
 * reduced to square cells that is sampled back bilinearly. The box passes run in blurRows; the
 * code here picks the route, converts sigmas to cell units and works out which pixels or cells a
 * caller has to supply. Those input functions and the blur take the cell from the same
 * reducedBlurCell, so a change to that choice moves them together.
 */
#include "engine/gfx/effects/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/box_blur_passes.h"
#include "engine/gfx/effects/reduced_picture.h"

namespace qor::gfx {

int blurReach(float sigma, int largerSide) {
  // Each pass reads its radius further out than the one before, so the reaches add up: sigma 8.4
  // gives three radii of 8 and a reach of 24.
  int radii[3];
  if (!box_blur::axisRadii(sigma, largerSide, radii)) return 0;
  return radii[0] + radii[1] + radii[2];
}

FilterRect blurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  return outset(needed, blurReach(sigmaX, larger), blurReach(sigmaY, larger));
}

namespace {

// A sigma as the blur takes it: capped at twice the picture's larger side;
// 0 for an axis it leaves alone.
float takenSigma(float sigma, int largerSide) {
  int radii[3];
  return box_blur::axisRadii(sigma, largerSide, radii) ? std::min(sigma, 2.0f * float(largerSide)) : 0.0f;
}

// The sigma over cells of `cell` pixels whose blur, after the box of the
// cell that reduced the picture, has the variance of `sigma`'s.
float cellSigma(float sigma, int cell) {
  const float c = float(cell);
  // A box c pixels wide has variance (c * c - 1) / 12, which the reduction has already spent.
  // Sigma 72 with cells of 3 leaves about 71.995 pixels, or 23.998 cells. The floor of 0.25 keeps
  // the root real.
  return std::sqrt(std::max(sigma * sigma - (c * c - 1.0f) / 12.0f, 0.25f)) / c;
}

// The blur of every pixel, row band after row band.
EffectImage blurExactly(const EffectImage& image, float sigmaX, float sigmaY) {
  // Made when the first rows come: a blur over copies of the whole picture
  // has let go of one by then.
  EffectImage blurred;
  // The picture's extent, not the size of the part held, caps the sigmas, so a part gets the
  // whole's box radii. The null mix leaves the rows purely blurred.
  const RowBlur blur{{image.width, image.height}, image.origin, image.extent, sigmaX, sigmaY, nullptr};
  const int w = image.width;
  blurRows(
      blur, [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
      [&](int y0, int y1, const Color4f* rows) {
        if (blurred.empty()) blurred = EffectImage::like(image);
        std::copy_n(rows, std::size_t(y1 - y0) * std::size_t(w), &blurred.at(0, y0));
      });
  return blurred;
}

}  // namespace

int reducedBlurCell(float sigmaX, float sigmaY, glm::ivec2 extent) {
  const int larger = std::max(extent.x, extent.y), smaller = std::min(extent.x, extent.y);
  const float sx = takenSigma(sigmaX, larger), sy = takenSigma(sigmaY, larger);
  const float least = std::min(sx, sy);
  // An axis left alone has sigma 0 here, so a blur along one axis takes the exact route. Sigma 140
  // in a 1080 x 1080 picture does too, as 8 * 140 exceeds 1080.
  if (larger < kReducedBlurPicture || !(least >= kReducedBlurFrom) ||
      std::max(sx, sy) * kReducedBlurSigmasAcross > float(smaller)) {
    return 1;
  }
  // Rounds down so the cells stay small enough: sigma 100 gives cells of 4, about 25 cells of
  // sigma.
  return int(least / kReducedBlurSigma);
}

FilterRect reducedBlurCellsFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  const int cell = reducedBlurCell(sigmaX, sigmaY, extent);
  const CellGrid grid(cell, extent);
  const glm::ivec2 inCells = grid.extentInCells(extent);
  const int cells = std::max(inCells.x, inCells.y);
  const int rx = blurReach(cellSigma(takenSigma(sigmaX, larger), cell), cells);
  const int ry = blurReach(cellSigma(takenSigma(sigmaY, larger), cell), cells);
  // The extra cell each way is the neighbour bilinear sampling reads.
  return intersect(outset(grid.cellsOf(needed), rx + 1, ry + 1), {0, 0, inCells.x, inCells.y});
}

FilterRect effectBlurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  const int cell = reducedBlurCell(sigmaX, sigmaY, extent);
  if (cell == 1) return blurInputFor(sigmaX, sigmaY, extent, needed);
  const glm::ivec2 inCells = CellGrid(cell, extent).extentInCells(extent);
  const int cells = std::max(inCells.x, inCells.y);
  const int rx = blurReach(cellSigma(takenSigma(sigmaX, larger), cell), cells);
  const int ry = blurReach(cellSigma(takenSigma(sigmaY, larger), cell), cells);
  // One of the two extra cells is for bilinear sampling, the other for an edge of `needed` that
  // cuts through a cell. A reach of 70 cells of 3 pixels grows it by 216.
  return outset(needed, (rx + 2) * cell, (ry + 2) * cell);
}

EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY, BlurWork work,
                            const ReducedPicture* reduced) {
  if (image.empty()) return image;
  const int larger = std::max(image.extent.x, image.extent.y);
  const int cell = work == BlurWork::exact ? 1 : reducedBlurCell(sigmaX, sigmaY, image.extent);
  if (cell == 1) return blurExactly(image, sigmaX, sigmaY);
  const CellGrid grid(cell, image.extent);
  // Cells that don't match in size, picture or grid are ignored without notice, and `image` is
  // reduced instead; it must then hold all that effectBlurInputFor asks for.
  const bool given = reduced != nullptr && reduced->cell == cell && reduced->extent == image.extent &&
                     reduced->cells.extent == grid.extentInCells(image.extent);
  const EffectImage blurred = blurExactly(given ? reduced->cells : reducedToCells(image, grid),
                                          cellSigma(takenSigma(sigmaX, larger), cell),
                                          cellSigma(takenSigma(sigmaY, larger), cell));
  EffectImage out = EffectImage::like(image);
  const float toCells = 1.0f / float(cell);
  parallelRows(out.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const glm::vec2 p = image.centreOf(x, y);
        // The grid's offset is added in pixels, before scaling: with offset 0 and cells of 3, a
        // centre at 10.5 samples at 3.5.
        out.at(x, y) = blurred.bilinear((p.x + float(grid.offset.x)) * toCells, (p.y + float(grid.offset.y)) * toCells);
      }
    }
  });
  return out;
}

}  // namespace qor::gfx
