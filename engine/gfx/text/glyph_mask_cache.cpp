#include "engine/gfx/text/glyph_mask_cache.h"

#include "engine/gfx/text/glyph_run.h"

namespace qor::gfx {

namespace {

// What an entry costs beside its coverage: the list node, the index slot
// and the mask record.
constexpr std::size_t kEntryOverhead = 128;

// Strikes kept before those of gone files are dropped (and, when that is
// not enough, all of them: their masks then age out).
constexpr std::size_t kStrikeLimit = 4096;

}  // namespace

GlyphMaskCache& GlyphMaskCache::shared() {
  static GlyphMaskCache* cache = new GlyphMaskCache(kGlyphMaskCacheLimit);  // lives as long as the process
  return *cache;
}

std::size_t GlyphMaskCache::GlyphKeyHash::operator()(const GlyphKey& key) const {
  const auto [strike, glyph, x, y] = key;
  std::uint64_t h = strike * 0x9E3779B97F4A7C15ull;
  h ^= (std::uint64_t(glyph) << 8 | std::uint64_t(x & 0xf) << 4 | std::uint64_t(y & 0xf)) + 0x632BE59BD9B4E019ull +
       (h << 6) + (h >> 2);
  return std::size_t(h);
}

std::uint64_t GlyphMaskCache::strikeId(const GlyphStrike& strike) {
  const GlyphRunFont& font = *strike.font;
  StrikeKey key{font.data.get(), font.size,   font.faceIndex, font.uri,     font.variations,
                strike.fontSize, strike.scaleX, strike.skewX,  strike.skewY, strike.scaleY};
  std::lock_guard lock(mutex_);
  auto found = strikes_.find(key);
  if (found != strikes_.end()) {
    const Strike& kept = found->second;
    if (!kept.owner.expired() && !kept.owner.owner_before(font.data) && !font.data.owner_before(kept.owner)) {
      return kept.id;
    }
    strikes_.erase(found);
  }
  if (strikes_.size() >= kStrikeLimit) {
    std::erase_if(strikes_, [](const auto& entry) { return entry.second.owner.expired(); });
    if (strikes_.size() >= kStrikeLimit) strikes_.clear();
  }
  const std::uint64_t id = nextStrike_++;
  strikes_.emplace(std::move(key), Strike{font.data, id});
  return id;
}

std::shared_ptr<const GlyphMask> GlyphMaskCache::mask(std::uint64_t strike, std::uint32_t glyph, int x, int y,
                                                      const std::function<GlyphMask()>& make) {
  const GlyphKey key{strike, glyph, x, y};
  {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(key); found != index_.end()) {
      entries_.splice(entries_.begin(), entries_, found->second);
      return found->second->mask;
    }
  }
  auto made = std::make_shared<const GlyphMask>(make());
  const std::size_t bytes = made->coverage.capacity() + kEntryOverhead;
  std::lock_guard lock(mutex_);
  if (auto found = index_.find(key); found != index_.end()) return found->second->mask;
  // A mask larger than the whole cache is drawn but not kept.
  if (bytes > limit_) return made;
  entries_.push_front(Entry{key, made, bytes});
  index_.emplace(key, entries_.begin());
  bytes_ += bytes;
  trimLocked();
  return made;
}

void GlyphMaskCache::trimLocked() {
  while (bytes_ > limit_ && !entries_.empty()) {
    bytes_ -= entries_.back().bytes;
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
}

std::size_t GlyphMaskCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t GlyphMaskCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace qor::gfx
