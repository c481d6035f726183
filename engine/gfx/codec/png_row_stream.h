// The rows of a PNG's image data as they are inflated (zlib_inflater.h),
// chunk by chunk as it lies in the file, into a buffer of a few rows: each
// row unfiltered as it is taken, against the row above it. The rows come in
// runs of one length (a picture's rows, or those of one pass of an
// interlaced picture), each run's first row unfiltered against zeros. A
// stream that stands between two runs can be copied and read on from there
// twice, once by each copy.
//
// It holds the inflater's buffer (its window of 32 KiB and 256 KiB of room,
// or two rows where they are longer; the whole stream and a byte where that
// is less) and two rows of the longest run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/gfx/codec/png_image_data.h"
#include "engine/gfx/codec/zlib_inflater.h"

namespace qor::gfx {

class PngRowStream {
 public:
  // What a stream holds whose runs' rows are at most `longestRow` bytes
  // (without their filter type byte) and that inflates to `inflated` bytes.
  static std::uint64_t bytesFor(std::uint64_t longestRow, std::uint64_t inflated);

  // Reads the image data of `file` at `data`; its whole stream inflates to
  // `inflated` bytes in runs of rows of at most `longestRow` bytes. ok() is
  // false when memory runs out.
  PngRowStream(std::span<const std::uint8_t> file, const PngImageData& data, std::size_t longestRow,
               std::uint64_t inflated);
  // A copy of a stream that stands between two runs, which reads on from
  // there as `other` does; ok() is false when memory runs out.
  PngRowStream(const PngRowStream& other);
  PngRowStream& operator=(const PngRowStream&) = delete;
  ~PngRowStream();

  bool ok() const { return buffer_ != nullptr; }

  // The next run: `count` rows of `length` bytes (at most the longest), of
  // pixels of `pixelBytes` bytes as the filters see them.
  void startRun(std::size_t length, std::uint64_t count, int pixelBytes);
  // The run's next row, unfiltered, until the next call; nullptr when the
  // stream ends or fails before it, or its filter type byte names no filter.
  const std::uint8_t* next();
  // Inflates the rest of the run without unfiltering it; false when the
  // stream ends or fails before its end.
  bool skipRun();
  // Whether the stream, once its last run is taken, ends there: its
  // Adler-32 and every chunk's CRC-32 matching, nothing inflated after.
  bool finish();

 private:
  // Inflates more of the run into the buffer; false when nothing came.
  bool fill();

  std::unique_ptr<PngImageDataPieces> pieces_;
  std::unique_ptr<ZlibInflater> inflater_;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t at_ = 0;
  std::size_t taken_ = 0;
  // Two rows: the one above and the next one unfiltered (zeros above the
  // first of a run).
  std::unique_ptr<std::uint8_t[]> rows_;
  std::size_t longestRow_ = 0;
  const std::uint8_t* above_ = nullptr;
  bool aboveInBuffer_ = false;
  std::size_t length_ = 0;
  int pixelBytes_ = 1;
  std::uint64_t rowsLeft_ = 0;
  // The run's bytes not inflated yet.
  std::uint64_t runLeft_ = 0;
  bool failed_ = false;
};

}  // namespace qor::gfx
