// Raster text from glyph masks: the cache stays within its bound and drops
// the least recently used masks first, strikes of gone font files never
// match, and masked glyphs cover the pixels their filled outlines cover.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/text/glyph_mask_cache.h"
#include "engine/gfx/text/glyph_run.h"
#include "engine/gfx/cairo/glyph_run_coverage.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/text/tests/hostile_font_files.h"
#include "engine/gfx/text/typeface.h"

namespace qor::gfx {
namespace {

// A mask of `bytes` bytes of coverage.
GlyphMask maskOf(std::size_t bytes) {
  GlyphMask mask;
  mask.width = int(bytes);
  mask.height = 1;
  mask.stride = int(bytes);
  mask.coverage.assign(bytes, 255);
  return mask;
}

TEST(GlyphMaskCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsedFirst) {
  GlyphMaskCache cache(10000);
  GlyphRunFont font;
  font.data = std::shared_ptr<const std::byte[]>(new std::byte[4]{});
  font.size = 4;
  const std::uint64_t strike = cache.strikeId(GlyphStrike{&font, 12});
  int made = 0;
  const auto get = [&](std::uint32_t glyph) {
    return cache.mask(strike, glyph, 0, 0, [&] {
      ++made;
      return maskOf(2000);
    });
  };
  for (std::uint32_t glyph = 0; glyph < 4; ++glyph) get(glyph);
  EXPECT_EQ(made, 4);
  EXPECT_EQ(cache.count(), 4u);
  get(0);  // kept, and now the most recently used
  EXPECT_EQ(made, 4);
  for (std::uint32_t glyph = 4; glyph < 40; ++glyph) {
    get(glyph);
    EXPECT_LE(cache.bytes(), 10000u) << glyph;
    if (glyph == 4) {
      // Four masks fit: glyph 1, the least recently used, went.
      get(0);
      get(2);
      EXPECT_EQ(made, 5);
      get(1);
      EXPECT_EQ(made, 6);
    }
  }
  EXPECT_EQ(cache.count(), 4u);
  // Another position is another mask.
  const int before = made;
  cache.mask(strike, 39, 1, 0, [&] {
    ++made;
    return maskOf(10);
  });
  EXPECT_EQ(made, before + 1);
  // A mask larger than the bound is handed out, not kept.
  EXPECT_EQ(cache.mask(strike, 100, 0, 0, [] { return maskOf(20000); })->width, 20000);
  EXPECT_LE(cache.bytes(), 10000u);
  int again = 0;
  cache.mask(strike, 100, 0, 0, [&] {
    ++again;
    return maskOf(20000);
  });
  EXPECT_EQ(again, 1);
}

TEST(GlyphMaskCache, StrikesMatchTheSameFontFileSizeAndTransformOnly) {
  GlyphMaskCache cache(1 << 20);
  auto bytes = std::shared_ptr<const std::byte[]>(new std::byte[8]{});
  GlyphRunFont font;
  font.data = bytes;
  font.size = 8;
  const std::uint64_t id = cache.strikeId(GlyphStrike{&font, 12});
  EXPECT_EQ(cache.strikeId(GlyphStrike{&font, 12}), id);
  EXPECT_NE(cache.strikeId(GlyphStrike{&font, 13}), id);
  EXPECT_NE(cache.strikeId(GlyphStrike{&font, 12, 1.0f, 0.5f, 0.0f, 1.0f}), id);
  GlyphRunFont bold = font;
  bold.variations = {{0x77676874, 700.0f}};  // 'wght'
  EXPECT_NE(cache.strikeId(GlyphStrike{&bold, 12}), id);
  // The same address owned by another file (as when freed bytes are
  // allocated again) is another font.
  GlyphRunFont other = font;
  other.data = std::shared_ptr<const std::byte[]>(std::make_shared<int>(0), bytes.get());
  EXPECT_NE(cache.strikeId(GlyphStrike{&other, 12}), id);
}

// The outlines of one typeface at one size.
class TypefaceOutlines final : public GlyphOutlines {
 public:
  TypefaceOutlines(std::shared_ptr<const Typeface> typeface, float size) : typeface_(std::move(typeface)), size_(size) {}
  Path outline(std::uint32_t glyph) const override { return typeface_->glyphPath(std::uint16_t(glyph), size_); }

 private:
  std::shared_ptr<const Typeface> typeface_;
  float size_;
};

// Channel differences of two 160 x 100 pixmaps: how many pixels have ink in
// `b`, how many differ by more than `tolerance` in some channel, and the
// sums of their alpha.
struct Difference {
  int inked = 0;
  int apart = 0;
  long alphaA = 0;
  long alphaB = 0;
};

Difference compare(const Pixmap& a, const Pixmap& b, int tolerance) {
  Difference d;
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const std::uint32_t pa = a.getPremulARGB(x, y), pb = b.getPremulARGB(x, y);
      d.inked += pb != 0;
      d.alphaA += pa >> 24;
      d.alphaB += pb >> 24;
      bool apart = false;
      for (int shift = 0; shift < 32; shift += 8) {
        apart = apart || std::abs(int((pa >> shift) & 0xff) - int((pb >> shift) & 0xff)) > tolerance;
      }
      d.apart += apart;
    }
  }
  return d;
}

// DejaVu Sans as a typeface, and as a run's font that holds the file's
// bytes.
struct DejaVuSans {
  explicit DejaVuSans(std::string uri = {}) {
    const testing::FontBytes file = testing::readFontFile(testing::kDejaVuSansFile);
    typeface = Typeface::makeFromData(std::make_shared<const testing::FontBytes>(file));
    auto bytes = std::shared_ptr<std::byte[]>(new std::byte[file.size()]);
    std::memcpy(bytes.get(), file.data(), file.size());
    font.uri = std::move(uri);
    font.data = bytes;
    font.size = std::uint32_t(file.size());
  }
  std::shared_ptr<const Typeface> typeface;
  GlyphRunFont font;
};

// Glyphs that overlap cover their union, rounded as c + m - (c * m + 127) /
// 255 pixel by pixel: a glyph drawn again three pixels right and one down
// of itself against the run of it alone.
TEST(GlyphMaskCache, OverlappingGlyphsCoverTheRoundedUnionOfTheirMasks) {
  const DejaVuSans dejaVu;
  const auto& typeface = dejaVu.typeface;
  ASSERT_NE(typeface, nullptr);
  const GlyphRunFont& font = dejaVu.font;
  const float size = 21.0f;
  const TypefaceOutlines outlines(typeface, size);
  const std::uint32_t glyph = typeface->glyphForChar(U'O');
  const std::vector<std::uint32_t> one{glyph}, two{glyph, glyph}, clusters{0, 1};
  const std::vector<glm::vec2> at{{10.25f, 40.75f}}, both{{10.25f, 40.75f}, {13.25f, 41.75f}};
  const GlyphRun single{&font, size, one, at, clusters, "O", nullptr, &outlines};
  const GlyphRun pair{&font, size, two, both, clusters, "OO", nullptr, &outlines};
  GlyphMaskCache cache(1 << 20);
  const PixelBounds bounds{0, 0, 160, 100};
  const auto a = glyphRunCoverage(single, Matrix(), bounds, cache);
  const auto b = glyphRunCoverage(pair, Matrix(), bounds, cache);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(b->width, a->width + 3);
  ASSERT_EQ(b->height, a->height + 1);
  const auto of = [](const RunCoverage& c, int x, int y) -> unsigned {
    if (x < c.x || y < c.y || x >= c.x + c.width || y >= c.y + c.height) return 0;
    return c.bytes[std::size_t(y - c.y) * std::size_t(c.stride) + std::size_t(x - c.x)];
  };
  int overlapping = 0;
  for (int y = b->y; y < b->y + b->height; ++y) {
    for (int x = b->x; x < b->x + b->width; ++x) {
      const unsigned first = of(*a, x, y), second = of(*a, x - 3, y - 1);
      overlapping += first > 0 && first < 255 && second > 0 && second < 255;
      ASSERT_EQ(of(*b, x, y), first + second - (first * second + 127) / 255) << x << ", " << y;
    }
  }
  EXPECT_GT(overlapping, 10);
}

TEST(GlyphMaskCache, MaskedGlyphsCoverWhatTheirOutlinesCover) {
  const DejaVuSans dejaVu("test:dejavu");
  const auto& typeface = dejaVu.typeface;
  ASSERT_NE(typeface, nullptr);
  const GlyphRunFont& font = dejaVu.font;
  const float size = 21.0f;
  const TypefaceOutlines outlines(typeface, size);
  // Glyphs apart from each other, at quarter pixels: each mask is made for
  // its glyph's very position.
  const std::u32string text = U"Hag";
  std::vector<std::uint32_t> glyphs, clusters;
  std::vector<glm::vec2> origins;
  for (std::size_t i = 0; i < text.size(); ++i) {
    glyphs.push_back(typeface->glyphForChar(text[i]));
    clusters.push_back(std::uint32_t(i));
    origins.push_back({10.25f + 30.0f * float(i), 40.75f});
  }
  const GlyphRun run{&font, size, glyphs, origins, clusters, "Hag", nullptr, &outlines};
  Paint paint;
  paint.setAntiAlias(true);
  paint.setColor(Color4f{0.1f, 0.2f, 0.7f, 0.9f});
  const auto surfaces = [](const Matrix& matrix) {
    std::pair<std::unique_ptr<Surface>, std::unique_ptr<Surface>> pair{Surface::makeRaster(160, 100),
                                                                       Surface::makeRaster(160, 100)};
    pair.first->getCanvas()->concat(matrix);
    pair.second->getCanvas()->concat(matrix);
    return pair;
  };
  {
    auto [masked, filled] = surfaces(Matrix());
    const std::size_t kept = GlyphMaskCache::shared().count();
    masked->getCanvas()->drawGlyphRun(run, paint);
    const std::size_t made = GlyphMaskCache::shared().count();
    EXPECT_EQ(made, kept + 3);
    // The second run reuses the masks of the first.
    masked->getCanvas()->drawGlyphRun(run, paint);
    EXPECT_EQ(GlyphMaskCache::shared().count(), made);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const Path glyph = Matrix::translate(origins[i].x, origins[i].y).mapPath(outlines.outline(glyphs[i]));
      filled->getCanvas()->drawPath(glyph, paint);
      filled->getCanvas()->drawPath(glyph, paint);
    }
    const Difference d = compare(masked->peekPixels(), filled->peekPixels(), 1);
    EXPECT_GT(d.inked, 200);
    EXPECT_EQ(d.apart, 0);
  }
  // Scaled or turned, off the quarter grid: a glyph moves by up to an
  // eighth of a pixel against its outline filled in place.
  for (const Matrix& matrix : {Matrix::scale(1.5f, 1.5f), Matrix::rotate(20.0f)}) {
    auto [masked, filled] = surfaces(matrix);
    masked->getCanvas()->drawGlyphRun(run, paint);
    filled->getCanvas()->drawPath(run.outlinePath(), paint);
    const Difference d = compare(masked->peekPixels(), filled->peekPixels(), 64);
    EXPECT_GT(d.inked, 200);
    EXPECT_LE(d.apart, d.inked / 20);
    EXPECT_NEAR(double(d.alphaA), double(d.alphaB), 0.02 * double(d.alphaB));
  }
}


// An outline of a glyph far larger than its em (a hostile font's): the run
// is filled as its outlines, as it was drawn before there were masks.
TEST(GlyphMaskCache, GlyphsTooLargeForAMaskAreFilledAsOutlines) {
  class HugeOutlines final : public GlyphOutlines {
   public:
    Path outline(std::uint32_t) const override {
      Path path;
      path.addRect({-5000.0f, -40.5f, 5000.0f, 20.25f});
      return path;
    }
  } outlines;
  GlyphRunFont font;
  font.uri = "test:huge";
  font.data = std::shared_ptr<const std::byte[]>(new std::byte[4]{});
  font.size = 4;
  const std::uint32_t glyph = 1, cluster = 0;
  const glm::vec2 origin{30.3f, 50.6f};
  const GlyphRun run{&font, 12.0f, std::span(&glyph, 1), std::span(&origin, 1), std::span(&cluster, 1), "x", nullptr,
                     &outlines};
  Paint paint;
  paint.setAntiAlias(true);
  paint.setColor(Color4f{0.5f, 0.1f, 0.2f, 1.0f});
  auto masked = Surface::makeRaster(100, 100);
  auto filled = Surface::makeRaster(100, 100);
  const std::size_t kept = GlyphMaskCache::shared().bytes();
  masked->getCanvas()->drawGlyphRun(run, paint);
  // No mask of the glyph's size was made.
  EXPECT_LT(GlyphMaskCache::shared().bytes(), kept + 4096);
  filled->getCanvas()->drawPath(run.outlinePath(), paint);
  const Difference d = compare(masked->peekPixels(), filled->peekPixels(), 0);
  EXPECT_GT(d.inked, 5000);
  EXPECT_EQ(d.apart, 0);
}

}  // namespace
}  // namespace qor::gfx
