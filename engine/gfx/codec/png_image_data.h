// The image data of a PNG file, its run of IDAT chunks, found and handed
// to an inflater chunk by chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qor::gfx {

// Where the run of IDAT chunks starts in the file.
struct PngImageData {
  std::size_t firstChunk = 0;  // the offset of the first chunk's length field
};

// The first IDAT chunk of a file whose chunks before it have been checked
// (checkPngChunks); nothing when there is none. Only the chunks before it
// are read: the run's others are reached as it is inflated.
std::optional<PngImageData> locatePngImageData(std::span<const std::uint8_t> file);

// The data of the run's chunks one after another, each chunk's CRC-32
// checked as it is reached: the pieces of the zlib stream they hold. The
// run ends at the first chunk of another type, or at one the file does not
// hold whole (whose stream then ends short).
class PngImageDataPieces {
 public:
  PngImageDataPieces(std::span<const std::uint8_t> file, const PngImageData& data);

  // The next chunk's data that has bytes; empty after the last, or from a
  // chunk whose CRC-32 does not match it on (and failed() says so).
  std::span<const std::uint8_t> next();
  // Checks the CRC-32 of the chunks not reached yet.
  void checkRest();
  bool failed() const { return failed_; }

 private:
  const std::uint8_t* chunk_;
  const std::uint8_t* end_;
  bool failed_ = false;
};

}  // namespace qor::gfx
