// The judge of font files: HarfBuzz's sanitizer, stricter than FreeType.
#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "engine/gfx/text/font_file_check.h"
#include "engine/gfx/text/tests/hostile_font_files.h"
#include "engine/gfx/text/typeface.h"

namespace qor::gfx {
namespace {

using testing::FontBytes;
using testing::readFontFile;

// The span borrows the vector's storage, so the vector must outlive the check; a temporary passed
// in, as below, lasts until the end of its full expression.
std::span<const std::byte> fileBytesOf(const FontBytes& bytes) { return std::as_bytes(std::span(bytes)); }

TEST(FontFileCheck, HarfBuzzRefusesWhatFreeTypeWouldOpen) {
  const FontBytes dejaVu = readFontFile(testing::kDejaVuSansFile);
  const FontBytes inter = readFontFile(testing::kInterCffFile);
  // Both base fonts have to pass unpatched, or a refusal further down could come from the font
  // itself and not from its patch.
  EXPECT_TRUE(isUsableFontFile(fileBytesOf(dejaVu)));
  EXPECT_TRUE(isUsableFontFile(fileBytesOf(inter)));
  EXPECT_FALSE(isUsableFontFile({}));
  EXPECT_FALSE(isUsableFontFile(fileBytesOf(FontBytes(300, 'x'))));
  // The patch helpers take their bytes by value, so each entry alters its own copy and dejaVu and
  // inter stay intact.
  const struct {
    const char* name;
    FontBytes bytes;
  } refused[] = {
      {"65535 tables", testing::withTableCount0xFFFF(dejaVu)},
      {"maxp cut short", testing::withMaxpCutShort(dejaVu)},
      {"CFF font whose maxp counts no glyphs", testing::withMaxpCountingNoGlyphs(inter)},
  };
  for (const auto& [name, bytes] : refused) {
    EXPECT_FALSE(isUsableFontFile(fileBytesOf(bytes))) << name;
    // The typeface of overlay labels refuses them too, although FreeType
    // opens every one.
    EXPECT_EQ(Typeface::makeFromData(std::make_shared<const FontBytes>(bytes)), nullptr) << name;
  }
}

}  // namespace
}  // namespace qor::gfx
