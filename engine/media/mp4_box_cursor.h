// Reading MP4 boxes from bytes held in memory: a cursor that turns every
// read past the end into a failure, and the walk over a run of boxes.
// Shared by the readers of the movie box's parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qor::media::mp4box {

using Bytes = std::span<const std::uint8_t>;

// A cursor over bytes that turns every read past the end into a failure
// (the value read is then 0).
class Cursor {
 public:
  explicit Cursor(Bytes bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  std::size_t position() const { return pos_; }
  bool skip(std::size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) return ok_ = false;
    pos_ += n;
    return true;
  }
  std::uint64_t read(std::size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value = (value << 8) | bytes_[pos_ + i];
    pos_ += n;
    return value;
  }
  std::uint8_t u8() { return std::uint8_t(read(1)); }
  std::uint16_t u16() { return std::uint16_t(read(2)); }
  std::uint32_t u32() { return std::uint32_t(read(4)); }
  std::uint64_t u64() { return read(8); }
  Bytes rest() const { return ok_ ? bytes_.subspan(pos_) : Bytes(); }

 private:
  Bytes bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Calls `visit(type, payload)` for each box of `bytes`; false when a box's
// size is smaller than its header or reaches past `bytes`, or when a visit
// answers false.
template <typename Visit>
bool forEachBox(Bytes bytes, Visit&& visit) {
  std::size_t offset = 0;
  while (bytes.size() - offset >= 8) {
    Cursor header(bytes.subspan(offset));
    std::uint64_t size = header.u32();
    const std::uint32_t type = header.u32();
    std::size_t headerSize = 8;
    if (size == 1) {
      size = header.u64();
      headerSize = 16;
      if (!header.ok()) return false;
    } else if (size == 0) {
      size = bytes.size() - offset;
    }
    if (size < headerSize || size > bytes.size() - offset) return false;
    if (!visit(type, bytes.subspan(offset + headerSize, std::size_t(size) - headerSize))) return false;
    offset += std::size_t(size);
  }
  return true;
}

// The payload of the first child box of `type`, if any.
inline bool findBox(Bytes bytes, std::uint32_t type, Bytes& found) {
  bool seen = false;
  const bool sound = forEachBox(bytes, [&](std::uint32_t t, Bytes payload) {
    if (t == type && !seen) {
      found = payload;
      seen = true;
    }
    return true;
  });
  return sound && seen;
}

}  // namespace qor::media::mp4box
