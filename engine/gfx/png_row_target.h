// Where a PNG decode puts its rows of premultiplied BGRA: the whole
// picture, or a scaler that reduces them to the planned size as they come.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/gfx/bitmap.h"
#include "engine/gfx/image_scale.h"

namespace qor::gfx {

class PngRowTarget {
 public:
  // Rows of width x height pixels, scaled to outWidth x outHeight when that
  // differs; nothing when memory runs out.
  static std::optional<PngRowTarget> make(int width, int height, int outWidth, int outHeight,
                                          const CubicResampler& downscale);

  bool scales() const { return scaler_.has_value(); }
  // Where row y goes (rows go to a scaler in order, each once).
  std::uint8_t* row(int y);
  // Row y, written where row() said, is complete.
  void rowDone(const std::uint8_t* row);
  // The picture once every row is done.
  Bitmap result() &&;

 private:
  std::optional<Bitmap> whole_;
  std::optional<RowScaler> scaler_;
};

}  // namespace qor::gfx
