// Bits of a byte string, most significant first, with the unsigned and
// signed exponential-Golomb codes of the video parameter sets. A read past
// the end gives 0 and clears `ok`, and so does a code longer than 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qor::media {

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // count: 0 to 32.
  std::uint32_t read(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (bit_ >= bytes_.size() * 8) {
        ok_ = false;
        return 0;
      }
      value = (value << 1) | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
      ++bit_;
    }
    return value;
  }

  bool flag() { return read(1) != 0; }

  void skip(std::size_t count) {
    if (count > bytes_.size() * 8 - bit_) {
      bit_ = bytes_.size() * 8;
      ok_ = false;
      return;
    }
    bit_ += count;
  }

  // ue(v): up to 31 leading zero bits, so every value fits 32 bits.
  std::uint32_t readUE() {
    int zeros = 0;
    while (ok_ && read(1) == 0) {
      if (++zeros > 31) ok_ = false;
    }
    if (!ok_) return 0;
    return std::uint32_t((std::uint64_t(1) << zeros) - 1 + read(zeros));
  }

  // se(v): 0, 1, -1, 2, -2, ...
  std::int64_t readSE() {
    const std::uint32_t k = readUE();
    const std::int64_t magnitude = (std::int64_t(k) + 1) / 2;
    return (k & 1u) != 0 ? magnitude : -magnitude;
  }

  bool ok() const { return ok_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t bit_ = 0;
  bool ok_ = true;
};

}  // namespace qor::media
