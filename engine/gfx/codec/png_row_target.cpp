/*
 * Routes decoded rows to a whole bitmap, a box reducer, a scaler, or the box followed by the
 * scaler. The caller asks row() for a place to write, fills it and passes it to rowDone(), which
 * pushes it through the reducers; result() then gives up the picture. Either the scaler or the
 * whole bitmap exists, never both, and it holds the output.
 */
#include "engine/gfx/codec/png_row_target.h"

#include <utility>

#include "engine/gfx/codec/decode_budget.h"

namespace qor::gfx {

// Follows the same conditions as make(), so a change to the stages there must be made here too.
// Sums saturate instead of wrapping, so a huge picture can't appear small.
std::uint64_t PngRowTarget::bytesFor(int width, int height, const PngReduction& reduction) {
  std::uint64_t bytes = saturatedBytes(pixelCount(reduction.width, reduction.height), 4);
  int fromWidth = width, fromHeight = height;
  if (reduction.step > 1) {
    fromWidth = BoxRowReducer::reducedSide(width, reduction.step);
    fromHeight = BoxRowReducer::reducedSide(height, reduction.step);
    // The box's source row and its sums.
    bytes = saturatedSum(bytes, saturatedBytes(std::uint64_t(width), 4));
    bytes = saturatedSum(bytes, saturatedBytes(std::uint64_t(fromWidth), BoxRowReducer::kBytesPerColumn));
  }
  if (fromWidth != reduction.width || fromHeight != reduction.height) {
    const std::uint64_t perColumn = RowScaler::bytesPerColumn(fromHeight, reduction.height);
    bytes = saturatedSum(bytes, saturatedBytes(std::uint64_t(fromWidth), perColumn));
  }
  return bytes;
}

std::optional<PngRowTarget> PngRowTarget::make(int width, int height, const PngReduction& reduction,
                                               const CubicResampler& downscale) {
  PngRowTarget target;
  int fromWidth = width, fromHeight = height;
  if (reduction.step > 1) {
    target.box_ = BoxRowReducer::make(width, height, reduction.step);
    if (!target.box_) return std::nullopt;
    target.boxInput_.resize(std::size_t(width) * 4);
    // From here on the sizes are those of the box's output, which decides whether a scaler is
    // still needed.
    fromWidth = target.box_->width(), fromHeight = target.box_->height();
  }
  if (fromWidth != reduction.width || fromHeight != reduction.height) {
    target.scaler_ = RowScaler::make(fromWidth, fromHeight, reduction.width, reduction.height, downscale);
    if (!target.scaler_) return std::nullopt;
  } else {
    // Every row is written before the picture is taken.
    target.whole_ = Bitmap::allocateUnset(ImageInfo::makeN32Premul(fromWidth, fromHeight));
    if (!target.whole_) return std::nullopt;
  }
  return target;
}

// `y` matters only when rows go straight to the bitmap.
std::uint8_t* PngRowTarget::row(int y) {
  if (box_) return boxInput_.data();
  if (scaler_) return scaler_->nextRow();
  return whole_->data() + std::size_t(y) * whole_->rowBytes();
}

void PngRowTarget::rowDone(const std::uint8_t* row) {
  if (!box_) {
    if (scaler_) scaler_->addRow(row);
    return;
  }
  // The box takes in source rows until it reports one of its own ready.
  if (!box_->addRow(row)) return;
  if (scaler_) {
    std::uint8_t* out = scaler_->nextRow();
    box_->takeRow(out);
    scaler_->addRow(out);
  } else {
    // The box's own count places the row, since source row numbers don't fit the smaller picture.
    box_->takeRow(whole_->data() + std::size_t(boxRowsOut_) * whole_->rowBytes());
  }
  ++boxRowsOut_;
}

// Moves the picture out, so the target is spent afterwards.
Bitmap PngRowTarget::result() && { return scaler_ ? std::move(scaler_->result()) : std::move(*whole_); }

}  // namespace qor::gfx
