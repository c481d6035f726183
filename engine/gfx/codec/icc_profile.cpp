/*
 * Writes a colour profile into a byte vector, big-endian throughout, and hands out one shared copy
 * of it. The tag bodies are made first; build() then lays down the header, a zeroed tag table and
 * the bodies, and goes back to fill in offsets, lengths and total size.
 */
#include "engine/gfx/codec/icc_profile.h"

#include <array>
#include <cmath>
#include <string_view>

namespace qor::gfx {

namespace {

class ProfileWriter {
 public:
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    u8(std::uint8_t(v >> 8));
    u8(std::uint8_t(v));
  }
  void u32(std::uint32_t v) {
    u16(std::uint16_t(v >> 16));
    u16(std::uint16_t(v));
  }
  void tag(std::string_view four) {
    for (const char c : four) u8(std::uint8_t(c));
  }
  // Signed 16.16 fixed point, rounded to nearest: 1.0 becomes 0x00010000, and -0.0501270 becomes
  // -3285, stored as 0xFFFFF32B.
  void s15f16(double v) { u32(std::uint32_t(std::int32_t(std::lround(v * 65536.0)))); }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  void align() {
    while (bytes.size() % 4 != 0) u8(0);
  }
  // Overwrites bytes that are already there, so `at + 4` must not pass the end.
  void put32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (24 - 8 * i));
  }
  std::vector<std::uint8_t> bytes;
};

struct TagData {
  std::string_view signature;
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> xyz(double x, double y, double z) {
  ProfileWriter w;
  w.tag("XYZ ");
  w.zeros(4);
  w.s15f16(x);
  w.s15f16(y);
  w.s15f16(z);
  return w.bytes;
}

std::vector<std::uint8_t> text(std::u16string_view value) {
  ProfileWriter w;
  w.tag("mluc");
  w.zeros(4);
  w.u32(1);   // records
  w.u32(12);  // record size
  w.tag("enUS");
  w.u32(std::uint32_t(value.size() * 2));
  // The string's offset in this tag body, after seven 4-byte fields. The length above counts
  // bytes: "Display P3" gives 20.
  w.u32(28);
  for (const char16_t c : value) w.u16(std::uint16_t(c));
  return w.bytes;
}

// The sRGB curve: (a x + b)^g from d on, c x below.
std::vector<std::uint8_t> srgbCurve() {
  ProfileWriter w;
  w.tag("para");
  w.zeros(4);
  w.u16(3);
  w.zeros(2);
  // The order is g, a, b, c, d. Both pieces give about 0.00313 at x = 0.04045, where they meet.
  w.s15f16(2.4);
  w.s15f16(1.0 / 1.055);
  w.s15f16(0.055 / 1.055);
  w.s15f16(1.0 / 12.92);
  w.s15f16(0.04045);
  return w.bytes;
}

std::vector<std::uint8_t> build() {
  // D65 to D50 (Bradford), and the P3 colorants adapted to D50.
  constexpr std::array<double, 9> kAdaptation = {1.0478112, 0.0228866,  -0.0501270, 0.0295424, 0.9904844,
                                                 -0.0170491, -0.0092345, 0.0150436,  0.7521316};
  ProfileWriter chad;
  chad.tag("sf32");
  chad.zeros(4);
  for (const double v : kAdaptation) chad.s15f16(v);
  const std::vector<std::uint8_t> curve = srgbCurve();
  const std::vector<TagData> tags = {
      {"desc", text(u"Display P3")},
      {"cprt", text(u"No copyright, use freely")},
      {"wtpt", xyz(0.9642, 1.0, 0.8249)},
      {"chad", chad.bytes},
      {"rXYZ", xyz(0.515102, 0.241182, -0.00104941)},
      {"gXYZ", xyz(0.291965, 0.692236, 0.0418818)},
      {"bXYZ", xyz(0.157153, 0.0665819, 0.784378)},
      {"rTRC", curve},
      {"gTRC", curve},
      {"bTRC", curve},
  };
  ProfileWriter w;
  w.u32(0);  // size, written last
  w.zeros(4);
  w.u32(0x04300000);
  w.tag("mntr");
  w.tag("RGB ");
  w.tag("XYZ ");
  w.zeros(12);  // no creation date: the same bytes every time
  w.tag("acsp");
  w.zeros(4 + 4 + 4 + 4 + 8);
  w.u32(0);  // perceptual
  w.s15f16(0.9642);
  w.s15f16(1.0);
  w.s15f16(0.8249);
  w.zeros(4 + 16 + 28);
  w.u32(std::uint32_t(tags.size()));
  const std::size_t table = w.bytes.size();
  // The header ends at byte 128 and the count at 132; ten tags take 120 bytes, so the first body
  // starts at 252. The table needs its full length before a body goes in, or the offsets would be
  // wrong.
  w.zeros(tags.size() * 12);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    w.align();
    const std::size_t offset = w.bytes.size();
    w.bytes.insert(w.bytes.end(), tags[i].data.begin(), tags[i].data.end());
    const std::size_t entry = table + i * 12;
    for (int c = 0; c < 4; ++c) w.bytes[entry + c] = std::uint8_t(tags[i].signature[c]);
    w.put32(entry + 4, std::uint32_t(offset));
    // The length leaves out padding: a 50-byte body is recorded as 50, with 2 zeros before the
    // next.
    w.put32(entry + 8, std::uint32_t(tags[i].data.size()));
  }
  w.align();
  w.put32(0, std::uint32_t(w.bytes.size()));
  return w.bytes;
}

}  // namespace

const std::vector<std::uint8_t>& displayP3IccProfile() {
  // Built on the first call; other threads calling meanwhile wait for it.
  static const std::vector<std::uint8_t> profile = build();
  return profile;
}

}  // namespace qor::gfx
