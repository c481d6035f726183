#include "engine/gfx/codec/png_fast_decoding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/gfx/codec/decode_budget.h"
#include "engine/gfx/codec/png_filters.h"
#include "engine/gfx/codec/png_row_target.h"
#include "engine/gfx/codec/zlib_inflater.h"

namespace qor::gfx {

namespace {

// The inflater's window and room for new output beside it (256 KiB, or
// two rows where they are longer), or where that is less the whole stream
// and a byte, which shows a stream that goes on past the rows.
std::uint64_t bufferBytes(std::uint64_t stride, int height) {
  const std::uint64_t batch = std::max<std::uint64_t>(std::uint64_t(256) << 10, saturatedBytes(stride, 2));
  const std::uint64_t whole = saturatedSum(saturatedBytes(stride, std::uint64_t(height)), 1);
  return saturatedSum(std::min(saturatedSum(ZlibInflater::kWindow, batch), whole), ZlibInflater::kSlack);
}

// The stream's rows as they come out: each one unfiltered in a row of its
// own (the one above it already is) and handed to the target; a row of
// filter None is read where it was inflated, and kept as the row above
// only while that stays.
class RowsOut {
 public:
  RowsOut(const PngFastSource& source, PngRowTarget& target)
      : source_(source),
        target_(target),
        length_(pngRowBytes(source.layout, std::size_t(source.width))),
        pixelBytes_(pngFilterPixelBytes(source.layout)),
        rows_(2 * length_, 0),
        above_(rows_.data() + length_) {}

  std::size_t stride() const { return length_ + 1; }
  bool complete() const { return y_ == source_.height; }

  // Takes each whole row of what came out; false for a filter type byte
  // that names no filter. What came out may move once it returns.
  bool take(const std::uint8_t* out, std::size_t& taken, std::size_t at) {
    for (; !complete() && at - taken >= stride(); taken += stride(), ++y_) {
      const std::uint8_t* row = out + taken + 1;
      if (out[taken] != 0) {
        std::uint8_t* own = rows_.data() + (above_ == rows_.data() ? length_ : 0);
        std::memcpy(own, row, length_);
        if (!unfilterPngRow(out[taken], own, above_, length_, pixelBytes_)) return false;
        row = own;
      }
      std::uint8_t* pixels = target_.row(y_);
      convertPngRow(source_.layout, row, pixels, source_.width);
      target_.rowDone(pixels);
      above_ = row;
    }
    if (above_ != rows_.data() && above_ != rows_.data() + length_) {
      std::memcpy(rows_.data(), above_, length_);
      above_ = rows_.data();
    }
    return true;
  }

 private:
  const PngFastSource& source_;
  PngRowTarget& target_;
  std::size_t length_;
  int pixelBytes_;
  // Two rows: the one above and the next one unfiltered (zeros above the
  // first).
  std::vector<std::uint8_t> rows_;
  const std::uint8_t* above_;
  int y_ = 0;
};

// The stream inflated into the rows: exactly as many bytes as they hold,
// its Adler-32 and every chunk's CRC-32 matching.
bool inflateRows(std::span<const std::uint8_t> file, const PngFastSource& source, RowsOut& rows) {
  const std::size_t capacity = std::size_t(bufferBytes(rows.stride(), source.height)) - ZlibInflater::kSlack;
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity + ZlibInflater::kSlack]);
  if (!buffer) return false;
  PngImageDataPieces pieces(file, source.data);
  ZlibInflater inflater([&pieces] { return pieces.next(); });
  std::size_t at = 0, taken = 0;
  for (;;) {
    const auto status = inflater.inflate(buffer.get(), at, capacity);
    if (status == ZlibInflater::Status::Error || !rows.take(buffer.get(), taken, at)) return false;
    if (status == ZlibInflater::Status::Done) break;
    if (rows.complete() && at > taken) return false;
    // What a match may reach back to, and the part of a row not taken yet.
    const std::size_t keep = std::min(at, std::max(ZlibInflater::kWindow, at - taken));
    std::memmove(buffer.get(), buffer.get() + (at - keep), keep);
    taken -= at - keep;
    at = keep;
  }
  if (!rows.complete() || at != taken) return false;
  pieces.checkRest();
  return !pieces.failed();
}

}  // namespace

std::uint64_t pngStreamBytes(const PngFastSource& source) {
  const std::uint64_t length = pngRowBytes(source.layout, std::size_t(source.width));
  return saturatedSum(bufferBytes(length + 1, source.height), saturatedBytes(length, 2));
}

std::uint64_t pngFastPeakBytes(const PngFastSource& source, std::uint64_t targetBytes) {
  return saturatedSum(pngStreamBytes(source), targetBytes);
}

bool pngWindowCovers(std::uint8_t streamFirstByte, std::uint64_t inflatedBytes) {
  const int windowBits = (streamFirstByte >> 4) + 8;
  return windowBits >= 15 || inflatedBytes <= (std::uint64_t(1) << windowBits);
}

std::optional<Bitmap> decodePngFast(std::span<const std::uint8_t> file, const PngFastSource& source,
                                    const PngReduction& reduction, const CubicResampler& downscale) {
  const std::size_t length = pngRowBytes(source.layout, std::size_t(source.width));
  // A stream whose window is smaller than what a match of zlib's may reach
  // is left to libpng, whose inflater judges its distances by it.
  const auto first = PngImageDataPieces(file, source.data).next();
  if (first.empty() || !pngWindowCovers(first[0], saturatedBytes(std::uint64_t(source.height), length + 1))) {
    return std::nullopt;
  }
  auto target = PngRowTarget::make(source.width, source.height, reduction, downscale);
  if (!target) return std::nullopt;
  RowsOut rows(source, *target);
  if (!inflateRows(file, source, rows)) return std::nullopt;
  return std::move(*target).result();
}

}  // namespace qor::gfx
