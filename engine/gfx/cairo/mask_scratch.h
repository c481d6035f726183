// Memory for the short-lived coverage masks a canvas draws through: one
// block kept for the canvas's life and grown when a larger mask is asked
// for, so that a draw neither allocates nor faults in fresh pages, and only
// the bytes a mask uses are cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qor::gfx {

class MaskScratch {
 public:
  // `rows` rows of `rowBytes` bytes, all zero; valid until the next call.
  // Null when memory runs out or the size is not positive.
  std::uint8_t* cleared(std::size_t rowBytes, int rows);

  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
};

}  // namespace qor::gfx
