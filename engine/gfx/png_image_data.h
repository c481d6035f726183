// The image data of a PNG file, its run of IDAT chunks, found and joined
// into one zlib stream for an inflater that takes a whole stream at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/utils/huge_page_blocks.h"

namespace qor::gfx {

// Where the run of IDAT chunks lies in the file.
struct PngImageData {
  std::size_t firstChunk = 0;  // the offset of the first chunk's length field
  std::size_t chunks = 0;
  std::uint64_t bytes = 0;  // the data of all chunks
};

// The run of IDAT chunks of a file whose chunks have been checked
// (checkPngChunks); nothing when there is none or the file ends inside one.
std::optional<PngImageData> locatePngImageData(std::span<const std::uint8_t> file);

// The bytes joining the data takes beside the file: none for one chunk,
// whose data is read where it lies.
std::uint64_t joinedPngImageDataBytes(const PngImageData& data);

// The stream the chunks hold, each chunk's CRC-32 checked.
class JoinedPngImageData {
 public:
  // Nothing when a chunk's CRC-32 does not match it or memory runs out.
  static std::optional<JoinedPngImageData> join(std::span<const std::uint8_t> file, const PngImageData& data);

  std::span<const std::uint8_t> stream() const { return stream_; }

 private:
  // In a large buffer's block: the next photo's join reuses it.
  std::unique_ptr<std::uint8_t[], utils::LargeBufferRelease> owned_;
  std::span<const std::uint8_t> stream_;
};

}  // namespace qor::gfx
