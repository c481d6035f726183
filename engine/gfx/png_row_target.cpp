/*
 * Gives a PNG decode the memory for each row, in a full-size bitmap or in a scaler. make sets
 * exactly one of the two, and the other methods choose by whether the scaler is there. The caller
 * takes row(), fills it and calls rowDone() for each row, then takes result() once.
 */
#include "engine/gfx/png_row_target.h"

#include <utility>

namespace qor::gfx {

std::optional<PngRowTarget> PngRowTarget::make(int width, int height, int outWidth, int outHeight,
                                               const CubicResampler& downscale) {
  PngRowTarget target;
  if (outWidth != width || outHeight != height) {
    target.scaler_ = RowScaler::make(width, height, outWidth, outHeight, downscale);
    if (!target.scaler_) return std::nullopt;
  } else {
    // Every row is written before the picture is taken.
    target.whole_ = Bitmap::allocateUnset(ImageInfo::makeN32Premul(width, height));
    if (!target.whole_) return std::nullopt;
  }
  return target;
}

std::uint8_t* PngRowTarget::row(int y) {
  // The scaler hands out its own next row, so y has no effect here.
  if (scaler_) return scaler_->nextRow();
  return whole_->data() + std::size_t(y) * whole_->rowBytes();
}

void PngRowTarget::rowDone(const std::uint8_t* row) {
  if (scaler_) scaler_->addRow(row);
}

Bitmap PngRowTarget::result() && { return scaler_ ? std::move(scaler_->result()) : std::move(*whole_); }

}  // namespace qor::gfx
