// A picture reduced to square cells of `cell` pixels, which a blur of a
// wide sigma works over (blurEffectImage): cell (i, j) covers the picture's
// pixels from (i, j) * cell - offset, the cells placed so that those that
// run off either end of an axis run off by about as much. A drawing can
// make the cells of the area a blur reads by drawing it at 1 / cell of its
// resolution, where the picture's own pixels there would cost as many
// times more.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/effects/image.h"

namespace qor::gfx {

struct CellGrid {
  int cell = 1;
  glm::ivec2 offset{0, 0};
  CellGrid(int side, glm::ivec2 extent);
  // The cells of a picture of `extent` pixels, its own extent.
  glm::ivec2 extentInCells(glm::ivec2 extent) const;
  // The cells that hold any of `pixels`.
  FilterRect cellsOf(const FilterRect& pixels) const;
};

// A picture's cells: `cells` is a part (or the whole) of the picture of
// cells of the grid of `cell` pixels over a picture of `extent` pixels.
struct ReducedPicture {
  int cell = 1;
  glm::ivec2 extent{0, 0};
  EffectImage cells;
};

// The cells of `grid` that `image` holds any of, each the mean of the
// pixels of it held; a cell that runs off the picture takes the pixels a
// blur mirrors there, so that it weighs what it stands for.
EffectImage reducedToCells(const EffectImage& image, const CellGrid& grid);

// Cells drawn at 1 / cell of the picture's resolution over a picture of
// `extent` pixels made to stand for the picture's pixels: a cell that runs
// off the picture, drawn with transparency where it does, is scaled by the
// share of it that lies on the picture (the pixels the blur mirrors there
// are near those it holds).
void fillCellsOffThePicture(ReducedPicture& reduced);

}  // namespace qor::gfx
