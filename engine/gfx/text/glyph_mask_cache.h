// Coverage masks of glyphs for raster text, kept for the whole process: a
// glyph of one font at one size and device transform is rasterised once per
// quarter-pixel position and drawn from its mask afterwards. The cache is
// bounded in memory; the least recently used masks go first. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::gfx {

struct GlyphRunFont;

// 8-bit coverage of one glyph, `stride` bytes a row, placed at (left, top)
// from the device pixel its origin falls in. No ink: width and height 0.
// A glyph too large for a mask has none and is filled as its outline.
struct GlyphMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> coverage;
  bool tooLarge = false;
};

// What the masks of a run share: the font, its size in user units and the
// linear part of the user-to-device transform.
struct GlyphStrike {
  const GlyphRunFont* font = nullptr;
  float fontSize = 0.0f;
  float scaleX = 1.0f, skewX = 0.0f, skewY = 0.0f, scaleY = 1.0f;
};

class GlyphMaskCache {
 public:
  // Positions within a pixel are taken in steps of 1 / kSubpixelSteps.
  static constexpr int kSubpixelSteps = 4;

  explicit GlyphMaskCache(std::size_t byteLimit) : limit_(byteLimit) {}
  GlyphMaskCache(const GlyphMaskCache&) = delete;
  GlyphMaskCache& operator=(const GlyphMaskCache&) = delete;

  // The process-wide cache, of kGlyphMaskCacheLimit bytes.
  static GlyphMaskCache& shared();

  // The id under which the strike's masks are kept. The same font file,
  // face, design position, size and transform give the same id while the
  // file's bytes live; a file that has gone never matches again.
  std::uint64_t strikeId(const GlyphStrike& strike);
  // The mask of `glyph` of the strike at the position (x, y) quarters of a
  // pixel past a pixel's corner: the kept one, or the one `make` draws
  // (outside the cache's lock), which is kept from then on.
  std::shared_ptr<const GlyphMask> mask(std::uint64_t strike, std::uint32_t glyph, int x, int y,
                                        const std::function<GlyphMask()>& make);

  // The bytes the kept masks take (their coverage and bookkeeping); never
  // above the limit after a call returns.
  std::size_t bytes() const;
  std::size_t count() const;

 private:
  using GlyphKey = std::tuple<std::uint64_t, std::uint32_t, int, int>;
  struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const;
  };
  struct Entry {
    GlyphKey key;
    std::shared_ptr<const GlyphMask> mask;
    std::size_t bytes = 0;
  };
  using StrikeKey = std::tuple<const void*, std::uint32_t, std::uint32_t, std::string,
                               std::vector<std::pair<std::uint32_t, float>>, float, float, float, float, float>;
  struct Strike {
    std::weak_ptr<const std::byte[]> owner;
    std::uint64_t id = 0;
  };

  void trimLocked();

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
  std::size_t bytes_ = 0;
  std::map<StrikeKey, Strike> strikes_;
  std::uint64_t nextStrike_ = 1;
};

inline constexpr std::size_t kGlyphMaskCacheLimit = std::size_t(16) << 20;

}  // namespace qor::gfx
