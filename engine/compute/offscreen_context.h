// Contexts whose image can be read back into memory.
#pragma once

#include <cstdint>

#include "engine/compute/compute_context.h"
#include "engine/types/data.h"

namespace qor::compute {

class IOffscreenContext : public virtual IComputeContext {
 public:
  // A buffer of width x height x 4 bytes with undefined content. A byte
  // count beyond a buffer's size field, or memory that cannot be had, gives
  // a buffer without storage.
  virtual types::Data createPixelBuffer();
  // createPixelBuffer filled by readPixelsInto.
  virtual types::Data readPixels();
  // Copies the current image into the buffer as 8-bit RGBA, width x 4 bytes
  // a row, in the row order the context states. Nothing happens for a
  // buffer without storage.
  virtual void readPixelsInto(types::Data& buffer) = 0;

 protected:
  // Byte count of a width x height RGBA image; 0 when it exceeds a buffer.
  static std::uint32_t pixelBufferSize(std::uint32_t width, std::uint32_t height);
};

}  // namespace qor::compute
