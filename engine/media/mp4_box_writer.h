// Big-endian writing of ISO base media boxes into a byte buffer: a box is
// opened, filled and closed, and closing writes its size into its header.
// Boxes nest; the writer keeps the start of every box still open.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::media {

class Mp4BoxWriter {
 public:
  void u8(std::uint32_t v) { bytes_.push_back(std::uint8_t(v)); }
  void u16(std::uint32_t v) { u8(v >> 8), u8(v); }
  void u24(std::uint32_t v) { u8(v >> 16), u16(v); }
  void u32(std::uint32_t v) { u16(v >> 16), u16(v); }
  void u64(std::uint64_t v) { u32(std::uint32_t(v >> 32)), u32(std::uint32_t(v)); }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void fourcc(std::string_view code) { bytes_.insert(bytes_.end(), code.begin(), code.end()); }
  void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void open(std::string_view type) {
    open_.push_back(bytes_.size());
    u32(0);
    fourcc(type);
  }
  // A full box: version and flags after the type.
  void openFull(std::string_view type, std::uint32_t flags = 0, std::uint32_t version = 0) {
    open(type);
    u32((version << 24) | (flags & 0xFFFFFFu));
  }
  void close() {
    const std::size_t start = open_.back();
    open_.pop_back();
    patch32(start, std::uint32_t(bytes_.size() - start));
  }
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
  }
  void identityMatrix() {
    for (const std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) u32(v);
  }
  std::size_t size() const { return bytes_.size(); }
  void reserve(std::size_t n) { bytes_.reserve(n); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

}  // namespace qor::media
