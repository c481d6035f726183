// The Display P3 profile and its embedding in encoded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/gfx/codec/icc_profile.h"
#include "engine/gfx/codec/image_decoding.h"
#include "engine/gfx/codec/image_encoder.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/pixmap.h"

namespace qor::gfx {
namespace {

// Big-endian read, the byte order of ICC files. It does not check bounds, so the caller must make
// sure that at + 3 lies inside b.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool holds(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(IccProfileTest, TheDisplayP3ProfileIsAWellFormedDisplayProfile) {
  const auto& profile = displayP3IccProfile();
  // The 128-byte header and the 4-byte tag count must be there before anything is read; be32 at
  // 128 touches bytes 128 to 131.
  ASSERT_GE(profile.size(), 132u);
  EXPECT_EQ(be32(profile, 0), profile.size());
  EXPECT_EQ(profile.size() % 4, 0u);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&profile[12]), 4), "mntr");
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&profile[16]), 4), "RGB ");
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&profile[36]), 4), "acsp");
  const std::uint32_t count = be32(profile, 128);
  // An ASSERT, as the count drives the loop below: ten 12-byte entries take bytes 132 to 251, each
  // holding signature, offset and size.
  ASSERT_EQ(count, 10u);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 132 + i * 12;
    const std::uint32_t offset = be32(profile, entry + 4);
    const std::uint32_t size = be32(profile, entry + 8);
    EXPECT_EQ(offset % 4, 0u) << i;
    EXPECT_LE(std::size_t(offset) + size, profile.size()) << i;
    // The value starts 8 bytes into the tag, after its type signature and four reserved bytes.
    // 0.515102 is stored as about 33758 / 65536, and the tolerance allows some six of those steps.
    if (std::string_view(reinterpret_cast<const char*>(&profile[entry]), 4) == "rXYZ") {
      // The red colorant's X in s15.16.
      EXPECT_NEAR(std::int32_t(be32(profile, offset + 8)) / 65536.0, 0.515102, 1e-4);
    }
  }
  // Compares addresses, not contents: a second call must return the same object.
  EXPECT_EQ(&displayP3IccProfile(), &profile) << "built once";
}

TEST(IccProfileTest, EncodersEmbedTheProfileOnlyWhenGiven) {
  std::vector<std::uint8_t> pixels(8 * 8 * 4, 200);
  const Pixmap pixmap(ImageInfo::make(8, 8, ColorType::RGBA8888, AlphaType::Unpremul), pixels.data(), 32);
  const auto& profile = displayP3IccProfile();
  // The encoders run while this table is filled. The plain file is the control, showing that the
  // marker comes from the profile and not from the format itself.
  const struct {
    const char* what;
    QORResult<EncodedBytes> plain, tagged;
    std::string_view marker;
  } cases[] = {
      {"png", encodePng(pixmap, 6), encodePng(pixmap, 6, profile), "iCCP"},
      {"jpeg", encodeJpeg(pixmap, 90), encodeJpeg(pixmap, 90, profile), "ICC_PROFILE"},
      {"webp lossy", encodeWebp(pixmap, 80), encodeWebp(pixmap, 80, profile), "ICCP"},
      {"webp lossless", encodeWebp(pixmap, 100), encodeWebp(pixmap, 100, profile), "ICCP"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.plain.hasValue() && c.tagged.hasValue()) << c.what;
    EXPECT_FALSE(holds(c.plain.value(), c.marker)) << c.what;
    EXPECT_TRUE(holds(c.tagged.value(), c.marker)) << c.what;
    // A file with a profile must still decode, not just contain the marker.
    auto decoded = decodeImage(c.tagged.value());
    ASSERT_TRUE(decoded) << c.what;
    EXPECT_EQ(decoded->width(), 8) << c.what;
  }
}

}  // namespace
}  // namespace qor::gfx
