// Resampling pixels to another size with a cubic filter, and the size an
// image gets when its larger side is limited.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "engine/gfx/core/bitmap.h"

namespace qor::gfx {

// The cubic filter family of Mitchell and Netravali: B = 1/3, C = 1/3 is
// Mitchell's filter; the image decoder uses B = 0.3782, C = 0.3109.
struct CubicResampler {
  float B = 1.0f / 3.0f;
  float C = 1.0f / 3.0f;
};

// The size that fits `limit` on the larger side with the aspect ratio kept:
// the larger side becomes `limit`, the other is rounded; no side becomes 0.
// Sizes within the limit come back unchanged.
struct ScaledSize {
  int width;
  int height;
};
ScaledSize fitWithin(int width, int height, int limit);

// `src` resampled to `width` x `height` (premultiplied BGRA). Reductions
// widen the filter so every source pixel contributes. Nothing for an empty
// source or size, or when memory runs out.
std::optional<Bitmap> scalePixels(const Pixmap& src, int width, int height, const CubicResampler& cubic = {});

// Which passes a RowScaler runs: the fastest the processor has (eight
// floats at a time with AVX2), or the portable ones. Both give the same
// bytes.
enum class ScalePasses : std::uint8_t { Fastest, Portable };

// scalePixels over source rows handed over one at a time, from the top, as
// a decoder makes them: the same result, without the source ever being
// whole. Besides the result it holds the source rows that one output row
// reaches over and a row of sums: bytesPerColumn bytes per source column.
// The part of a resampling's result a RowScaler makes: the result's columns
// [left, left + width) and rows [top, top + height), from source rows that
// hold the source's columns [srcLeft, srcLeft + srcWidth), handed over from
// source row srcTop on. Its pixels are those of the whole result there.
struct ScaleWindow {
  int left = 0, top = 0, width = 0, height = 0;
  int srcLeft = 0, srcTop = 0, srcWidth = 0;
};

// The source pixels [first, end) along a side of srcSize that the result's
// pixels [from, to) along its side of dstSize reach over (all of them when
// the memory to work them out cannot be had).
std::pair<int, int> sourceSpan(int srcSize, int dstSize, int from, int to, const CubicResampler& cubic = {});

class RowScaler {
 public:
  // What a scaler from srcHeight rows to height rows holds per source
  // column, besides the result.
  static std::uint64_t bytesPerColumn(int srcHeight, int height);

  // Nothing for an empty size, or when memory runs out.
  static std::optional<RowScaler> make(int srcWidth, int srcHeight, int width, int height,
                                       const CubicResampler& cubic = {}, ScalePasses passes = ScalePasses::Fastest);
  // The scaler of `window` of that resampling; nothing also when the
  // window is not inside the result or its source rows do not hold the
  // columns and rows it reaches over.
  static std::optional<RowScaler> makeWindow(int srcWidth, int srcHeight, int width, int height,
                                             const ScaleWindow& window, const CubicResampler& cubic = {},
                                             ScalePasses passes = ScalePasses::Fastest);
  RowScaler(RowScaler&&) noexcept;
  RowScaler& operator=(RowScaler&&) noexcept;
  ~RowScaler();

  // Where the next source row may be written before it is added (srcWidth
  // x 4 bytes): adding it from there copies nothing.
  std::uint8_t* nextRow();
  // The next source row: srcWidth (a window's srcWidth) premultiplied BGRA
  // pixels.
  void addRow(const std::uint8_t* pixels);
  // The result, complete once every source row has been added.
  Bitmap& result();

 private:
  friend std::optional<Bitmap> scalePixels(const Pixmap& src, int width, int height, const CubicResampler& cubic);
  struct State;
  explicit RowScaler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace qor::gfx
