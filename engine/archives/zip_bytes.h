// Little-endian numbers of ZIP records, read from and appended to bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::scene::archival::zipbytes {

// Reads byte by byte, so p needs no alignment and the host's byte order doesn't matter; the caller
// must have made sure that two bytes are there. Bytes 34 12 give 0x1234.
inline std::uint16_t read16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
inline std::uint32_t read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t read64(const std::uint8_t* p) { return std::uint64_t(read32(p)) | (std::uint64_t(read32(p + 4)) << 32); }

// The casts keep the low bits, so the wider appends split a value into halves, low half first.
inline void append16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
inline void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append16(out, std::uint16_t(value));
  append16(out, std::uint16_t(value >> 16));
}
inline void append64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  append32(out, std::uint32_t(value));
  append32(out, std::uint32_t(value >> 32));
}

// The markers of values kept in ZIP64 records, and the fixed record sizes.
inline constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kMarker16 = 0xFFFF;
inline constexpr std::uint64_t kLocalHeaderSize = 30;
inline constexpr std::uint64_t kCentralHeaderSize = 46;

// Signatures as read32 returns them: this one lies in the archive as 50 4B 03 04.
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

}  // namespace qor::scene::archival::zipbytes
