#include "engine/gfx/effects/reduced_picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/gfx/effects/box_blur_passes.h"

namespace qor::gfx {

namespace {

// Divisions that round down and up whatever the sign.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -int((-std::int64_t(a) + b - 1) / b); }
int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Point `q` of a line of `n` pixels, mirrored at its ends as the blur
// mirrors them (within one length of them).
int mirroredAtEnds(int q, int n) { return q < 0 ? std::min(-1 - q, n - 1) : q < n ? q : std::max(2 * n - 1 - q, 0); }

// The pixels of cell `i` of a line of `n` pixels in cells of `cell` moved
// by `offset` that lie on the line.
int heldOfCell(int i, int cell, int offset, int n) {
  const int from = i * cell - offset;
  return std::max(std::min(from + cell, n) - std::max(from, 0), 0);
}

}  // namespace

CellGrid::CellGrid(int side, glm::ivec2 extent)
    : cell(std::max(side, 1)), offset(((cell - extent.x % cell) % cell) / 2, ((cell - extent.y % cell) % cell) / 2) {}

glm::ivec2 CellGrid::extentInCells(glm::ivec2 extent) const {
  return {ceilDiv(extent.x + offset.x, cell), ceilDiv(extent.y + offset.y, cell)};
}

FilterRect CellGrid::cellsOf(const FilterRect& pixels) const {
  return {floorDiv(pixels.x0 + offset.x, cell), floorDiv(pixels.y0 + offset.y, cell), ceilDiv(pixels.x1 + offset.x, cell),
          ceilDiv(pixels.y1 + offset.y, cell)};
}

EffectImage reducedToCells(const EffectImage& image, const CellGrid& grid) {
  const int cell = grid.cell;
  const glm::ivec2 o = grid.offset;
  const FilterRect cells = grid.cellsOf(image.bounds());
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

void fillCellsOffThePicture(ReducedPicture& reduced) {
  const CellGrid grid(reduced.cell, reduced.extent);
  EffectImage& cells = reduced.cells;
  const int whole = grid.cell;
  for (int j = 0; j < cells.height; ++j) {
    const int heldY = heldOfCell(cells.origin.y + j, whole, grid.offset.y, reduced.extent.y);
    for (int i = 0; i < cells.width; ++i) {
      const int heldX = heldOfCell(cells.origin.x + i, whole, grid.offset.x, reduced.extent.x);
      if (heldX == whole && heldY == whole) continue;
      const float share = float(heldX) * float(heldY) / float(whole * whole);
      Color4f& c = cells.at(i, j);
      if (share <= 0.0f) {
        c = {};
        continue;
      }
      c = {c.r / share, c.g / share, c.b / share, c.a / share};
      c.a = std::min(c.a, 1.0f);
      c.r = std::min(c.r, c.a);
      c.g = std::min(c.g, c.a);
      c.b = std::min(c.b, c.a);
    }
  }
}

}  // namespace qor::gfx
