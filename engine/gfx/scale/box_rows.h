// Rows of premultiplied BGRA reduced by a box of step x step pixels as they
// come: each pixel of the result is the mean of its block (each channel's
// sum rounded to the nearest, halves up), the blocks at the right and
// bottom edges averaging the pixels they hold, so that a side of n pixels
// gives ceil(n / step). One row of sums is kept, never the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::gfx {

class BoxRowReducer {
 public:
  // The largest step: a block's channel sums fit 16 bits.
  static constexpr int kMaxStep = 16;
  // ceil(side / step).
  static int reducedSide(int side, int step);
  // What the reducer holds per column of its result.
  static constexpr std::uint64_t kBytesPerColumn = 8;

  // Rows of width x height pixels by a step of 2, 4, 8 or 16; nothing for
  // another step or an empty size.
  static std::optional<BoxRowReducer> make(int width, int height, int step);

  int width() const { return outWidth_; }
  int height() const { return outHeight_; }
  // Adds the next source row (width pixels); true when it completes a row
  // of blocks, which takeRow then gives.
  bool addRow(const std::uint8_t* row);
  // The completed row of means into `out` (width() pixels); the sums start
  // again.
  void takeRow(std::uint8_t* out);

 private:
  int width_ = 0, height_ = 0, step_ = 0, shift_ = 0;
  int outWidth_ = 0, outHeight_ = 0;
  int rowsIn_ = 0;     // source rows added in all
  int blockRows_ = 0;  // of the current row of blocks
  // Per column of the result, its four channels' sums in 16-bit lanes.
  std::vector<std::uint64_t> sums_;
};

}  // namespace qor::gfx
