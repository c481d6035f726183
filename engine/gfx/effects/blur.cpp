#include "engine/gfx/effects/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/box_blur_passes.h"

namespace qor::gfx {

int blurReach(float sigma, int largerSide) {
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
  return std::sqrt(std::max(sigma * sigma - (c * c - 1.0f) / 12.0f, 0.25f)) / c;
}

// Divisions that round down and up whatever the sign.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -int((-std::int64_t(a) + b - 1) / b); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Point `q` of a line of `n` pixels, mirrored at its ends as the blur
// mirrors them (within one length of them).
int mirroredAtEnds(int q, int n) { return q < 0 ? std::min(-1 - q, n - 1) : q < n ? q : std::max(2 * n - 1 - q, 0); }

// Square cells of `cell` pixels over a picture of `extent`, cell (i, j)
// covering the picture's pixels from (i, j) * cell - offset: placed so
// that the cells that run off either end of an axis run off by about as
// much, as far as the cell's side allows.
struct CellGrid {
  int cell = 1;
  glm::ivec2 offset{0, 0};
  CellGrid(int side, glm::ivec2 extent)
      : cell(side), offset(((side - extent.x % side) % side) / 2, ((side - extent.y % side) % side) / 2) {}
  glm::ivec2 extentInCells(glm::ivec2 extent) const {
    return {ceilDiv(extent.x + offset.x, cell), ceilDiv(extent.y + offset.y, cell)};
  }
};

// The cells of `grid` that `image` holds any of, each the mean of the
// pixels of it held, placed in the picture of cells; a cell that runs off
// the picture takes the pixels the blur mirrors there, so that it weighs
// what it stands for.
EffectImage reducedToCells(const EffectImage& image, const CellGrid& grid) {
  const int cell = grid.cell;
  const glm::ivec2 o = grid.offset;
  const FilterRect cells{floorDiv(image.origin.x + o.x, cell), floorDiv(image.origin.y + o.y, cell),
                         ceilDiv(image.origin.x + image.width + o.x, cell),
                         ceilDiv(image.origin.y + image.height + o.y, cell)};
  EffectImage reduced = EffectImage::part(cells, grid.extentInCells(image.extent));
  const FilterRect held = image.bounds();
  // The image's column of each point of the cells' columns; -1 where it
  // holds none.
  std::vector<int> columns(std::size_t(reduced.width) * cell);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int q = mirroredAtEnds(cells.x0 * cell - o.x + int(k), image.extent.x);
    columns[k] = q >= held.x0 && q < held.x1 ? q - held.x0 : -1;
  }
  parallelRows(reduced.height, [&](int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
      for (int i = 0; i < reduced.width; ++i) {
        box_blur::ColourSum sum;
        int count = 0;
        for (int dy = 0; dy < cell; ++dy) {
          const int q = mirroredAtEnds((cells.y0 + j) * cell - o.y + dy, image.extent.y);
          if (q < held.y0 || q >= held.y1) continue;
          const Color4f* row = &image.at(0, q - held.y0);
          for (int dx = 0; dx < cell; ++dx) {
            const int x = columns[std::size_t(i) * cell + dx];
            if (x < 0) continue;
            sum.add(row[x]);
            ++count;
          }
        }
        reduced.at(i, j) = count > 0 ? sum.scaled(1.0 / double(count)) : Color4f{};
      }
    }
  });
  return reduced;
}

// The blur of every pixel, row band after row band.
EffectImage blurExactly(const EffectImage& image, float sigmaX, float sigmaY) {
  // Made when the first rows come: a blur over copies of the whole picture
  // has let go of one by then.
  EffectImage blurred;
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
  if (larger < kReducedBlurPicture || !(least >= kReducedBlurFrom) ||
      std::max(sx, sy) * kReducedBlurSigmasAcross > float(smaller)) {
    return 1;
  }
  return int(least / kReducedBlurSigma);
}

FilterRect effectBlurInputFor(float sigmaX, float sigmaY, glm::ivec2 extent, const FilterRect& needed) {
  const int larger = std::max(extent.x, extent.y);
  const int cell = reducedBlurCell(sigmaX, sigmaY, extent);
  if (cell == 1) return blurInputFor(sigmaX, sigmaY, extent, needed);
  const glm::ivec2 inCells = CellGrid(cell, extent).extentInCells(extent);
  const int cells = std::max(inCells.x, inCells.y);
  const int rx = blurReach(cellSigma(takenSigma(sigmaX, larger), cell), cells);
  const int ry = blurReach(cellSigma(takenSigma(sigmaY, larger), cell), cells);
  return outset(needed, (rx + 2) * cell, (ry + 2) * cell);
}

EffectImage blurEffectImage(const EffectImage& image, float sigmaX, float sigmaY, BlurWork work) {
  if (image.empty()) return image;
  const int larger = std::max(image.extent.x, image.extent.y);
  const int cell = work == BlurWork::exact ? 1 : reducedBlurCell(sigmaX, sigmaY, image.extent);
  if (cell == 1) return blurExactly(image, sigmaX, sigmaY);
  const CellGrid grid(cell, image.extent);
  const EffectImage cells = reducedToCells(image, grid);
  const EffectImage blurred = blurExactly(cells, cellSigma(takenSigma(sigmaX, larger), cell),
                                          cellSigma(takenSigma(sigmaY, larger), cell));
  EffectImage out = EffectImage::like(image);
  const float toCells = 1.0f / float(cell);
  parallelRows(out.height, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < out.width; ++x) {
        const glm::vec2 p = image.centreOf(x, y);
        out.at(x, y) = blurred.bilinear((p.x + float(grid.offset.x)) * toCells, (p.y + float(grid.offset.y)) * toCells);
      }
    }
  });
  return out;
}

}  // namespace qor::gfx
