// The 2 x 2 reduced transform of a block of its DC term alone, against the
// full transform of the same terms.
#include <gtest/gtest.h>

#include "engine/gfx/codec/jpeg_idct_2x2.h"

namespace qor::gfx {
namespace {

TEST(JpegIdct2x2Test, AFlatBlockIsTheFullTransformsOfItsDcTerm) {
  // Every dequantised DC term, those past what 8-bit samples give (which
  // wrap around in 32 bits, then clamp) among them.
  for (int dc = -32768; dc <= 32767; ++dc) {
    Idct2x2Terms terms{};
    terms[0] = std::int16_t(dc);
    const std::array<std::uint8_t, 4> full = jpegIdct2x2(terms);
    const std::uint8_t flat = jpegIdct2x2Flat(std::int16_t(dc));
    ASSERT_EQ(full, (std::array<std::uint8_t, 4>{flat, flat, flat, flat})) << dc;
  }
}

}  // namespace
}  // namespace qor::gfx
