// Where a PNG decode puts its rows of premultiplied BGRA: the whole
// picture, or reducers that bring them to the planned size as they come: a
// box of a power-of-two step first (box_rows.h), then a scaler to the
// size when the box's does not give it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/scale/box_rows.h"
#include "engine/gfx/scale/resampling.h"

namespace qor::gfx {

// How a picture is reduced: by a box of `step` (1 for none), then, where
// that gives another size, scaled to width x height.
struct PngReduction {
  int step = 1;
  int width = 0;
  int height = 0;
};

class PngRowTarget {
 public:
  // What the target holds for a picture of width x height reduced by
  // `reduction`: the result, and the rows its reducers keep.
  static std::uint64_t bytesFor(int width, int height, const PngReduction& reduction);
  // Rows of width x height pixels reduced by `reduction`; nothing when
  // memory runs out.
  static std::optional<PngRowTarget> make(int width, int height, const PngReduction& reduction,
                                          const CubicResampler& downscale);

  bool reduces() const { return box_.has_value() || scaler_.has_value(); }
  // Where row y goes (rows go to a reducer in order, each once).
  std::uint8_t* row(int y);
  // Row y is complete: written where row() said, or (while the target
  // reduces) anywhere.
  void rowDone(const std::uint8_t* row);
  // The picture once every row is done.
  Bitmap result() &&;

 private:
  std::optional<Bitmap> whole_;
  std::optional<BoxRowReducer> box_;
  std::optional<RowScaler> scaler_;
  // The source row a box reduces from, and the next row of its result.
  std::vector<std::uint8_t> boxInput_;
  int boxRowsOut_ = 0;
};

}  // namespace qor::gfx
