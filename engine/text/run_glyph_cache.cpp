/*
 * Keeps shaping results in a deque ordered by age, looked up by linear search and held under a
 * glyph budget through a running total, which storing, evicting and dropping must all keep equal
 * to the sum over the entries.
 */
#include "engine/text/run_glyph_cache.h"

#include <algorithm>
#include <utility>

namespace qor::text::harfbuzz {

std::shared_ptr<const RunGlyphs> RunGlyphCache::find(const std::shared_ptr<TextShapeData>& font,
                                                     const RunGlyphKey& key) const {
  // Searched from the newest entry back; the cheap fields are compared first, the window's bytes
  // last.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const Entry& e = *it;
    if (e.font == font && e.start == key.start && e.end == key.end && e.windowStart == key.windowStart &&
        e.direction == key.direction && e.features == key.features && e.window == key.window) {
      return e.glyphs;
    }
  }
  return nullptr;
}

void RunGlyphCache::store(const std::shared_ptr<TextShapeData>& font, const RunGlyphKey& key,
                          std::shared_ptr<const RunGlyphs> glyphs) {
  // A run that is over the budget alone is refused, so the loop below ends before it could evict
  // the entry just added.
  if (font == nullptr || glyphs == nullptr || glyphs->glyphs.size() > kGlyphBudget) return;
  glyphCount_ += glyphs->glyphs.size();
  entries_.push_back(Entry{font, key.start, key.end, key.windowStart, std::string(key.window), key.direction,
                           key.features, std::move(glyphs)});
  while (glyphCount_ > kGlyphBudget) {
    glyphCount_ -= entries_.front().glyphs->glyphs.size();
    entries_.pop_front();
  }
}

void RunGlyphCache::dropFontsExcept(const std::function<bool(const TextShapeData*)>& kept) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (kept(it->font.get())) {
      ++it;
      continue;
    }
    glyphCount_ -= it->glyphs->glyphs.size();
    it = entries_.erase(it);
  }
}

}  // namespace qor::text::harfbuzz
