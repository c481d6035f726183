/*
 * Shapes text and answers font questions over one FreeType library, with two separate font caches.
 * Fonts used in shaping are shared by reference count, while the records getFont hands out are raw
 * pointers owned by the service. Each use stamps a cached font with the clock's time;
 * evictUnusedFonts compares those stamps, drops idle fonts from both caches, and then drops the
 * glyphs and coverage answers that depended on them.
 */
#include "engine/text/harfbuzz_text_service.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_breaks.h"
#include "engine/text/text_shape_data.h"
#include "engine/text/text_shaping.h"

namespace qor::text::harfbuzz {

HarfBuzzTextService::HarfBuzzTextService(Clock clock) : clock_(std::move(clock)) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fputs("Could Not initialize Freetype!\n", stderr);
    std::abort();
  }
  // Shared ownership lets the library outlast the service if someone still holds it; FreeType is
  // shut down when the last holder lets go.
  library_.reset(library, [](FT_LibraryRec_* l) { FT_Done_FreeType(l); });
}

HarfBuzzTextService::~HarfBuzzTextService() {
  // The map holds plain pointers, so clearing it alone would leak the records. Pointers obtained
  // from getFont end here; records from createFont are in no cache and stay the caller's to
  // release.
  for (auto& [uri, entry] : fontCache_) releaseFont(entry.font);
  fontCache_.clear();
}

ShapedTextBlock HarfBuzzTextService::shapeText(core::ServiceRegistry& services, const ShapedTextBlock& block,
                                               const FrameSize& frame, bool unboundedWidth) {
  ShapingOptions options;
  options.frame = frame;
  options.unboundedWidth = unboundedWidth;
  if (auto* source = services.getService<FontSource>()) {
    const TextSettings settings = source->settings(services);
    options.listIndentPerLevel = settings.listIndentPerLevel;
    options.fontLineGapEnabled = settings.fontLineGapEnabled;
  }
  // The callback refers to `services` and this service without owning them, so it may be used only
  // while this call runs.
  options.loadedFont = [this, &services](const std::string& uri) -> std::shared_ptr<TextShapeData> {
    const auto now = clock_();
    if (auto found = shapingFonts_.find(uri); found != shapingFonts_.end()) {
      found->second.lastAccess = now;
      return found->second.font;
    }
    auto record = std::make_shared<TextShapeData>();
    loadFontFace(*record, services, uri, library_);
    // Only a font loaded from its own bytes is kept; a stand-in is loaded
    // anew until the font arrives.
    if (record->complete) shapingFonts_.emplace(uri, SharedFont{record, now});
    return record;
  };
  options.glyphCache = &glyphCache_;
  options.graphemes = &graphemes_;
  return shapeTextBlock(services, library_, block, options);
}

// Hands the block back unchanged, so calling it between shaping and aligning has no effect on the
// layout.
ShapedTextBlock HarfBuzzTextService::processShapedText(ShapedTextBlock block, const FrameSize&) { return block; }

ShapedTextBlock HarfBuzzTextService::alignShapedText(ShapedTextBlock block, const FrameSize& frame) {
  return alignLines(std::move(block), frame);
}

TextShapeData* HarfBuzzTextService::createFont(core::ServiceRegistry& services, const std::string& fontUri) {
  auto* record = new TextShapeData();
  // An empty URI yields a blank record rather than null. Nothing is cached, so each call makes a
  // new record that the caller must give to releaseFont.
  if (!fontUri.empty()) loadFontFace(*record, services, fontUri, library_);
  return record;
}

TextShapeData* HarfBuzzTextService::getFont(core::ServiceRegistry& services, const std::string& fontUri) {
  if (fontUri.empty()) return nullptr;
  auto* source = services.getService<FontSource>();
  if (source == nullptr) return nullptr;
  const FontVariationUri parsed = parseFontVariationUri(fontUri);
  // The file is requested without its variation, since one file serves them all, whereas the cache
  // is keyed by the full URI: "a.ttf#wght=400" and "a.ttf#wght=700" share a file but have a record
  // each. The request comes before the lookup, so it is made on a cache hit too, and a cached
  // record is returned whatever the state.
  const FontDataState state = source->requestFont(services, parsed.baseUri, false);
  if (auto found = fontCache_.find(fontUri); found != fontCache_.end()) {
    found->second.lastAccess = clock_();
    return found->second.font;
  }
  if (state != FontDataState::Ready) return nullptr;
  const auto now = clock_();
  auto* record = new TextShapeData();
  loadFontFace(*record, services, fontUri, library_);
  fontCache_.emplace(fontUri, FontCacheEntry{fontUri, record, now});
  return record;
}

bool HarfBuzzTextService::fontSupportsText(const char* text, std::size_t length, TextShapeData* font) {
  // Without a font to ask, the text counts as supported, and that answer is not remembered.
  if (font == nullptr || font->font == nullptr) return true;
  SupportMemo& memo = textSupportCache_[font->fontUri];
  // The key is built from the given length, so `text` needs no terminating zero.
  std::string key(text, length);
  if (auto found = memo.answers.find(key); found != memo.answers.end()) return found->second;
  const bool answer = testFontSupportsText(font, text, std::int32_t(length));
  // The memo is bounded per font: long-running editing asks about every
  // cluster ever typed.
  if (memo.answers.size() >= kSupportMemoLimit) {
    // The map and the list must change together. Only misses get this far, so each key is in the
    // list once; at 4096 answers the oldest leaves before the new one enters. Hits do not renew an
    // answer's place.
    memo.answers.erase(memo.order.front());
    memo.order.pop_front();
  }
  // The list takes its copy first, because the next line moves the key away.
  memo.order.push_back(key);
  memo.answers.emplace(std::move(key), answer);
  return answer;
}

void HarfBuzzTextService::releaseFont(TextShapeData* font) { delete font; }

std::optional<FontMetrics> HarfBuzzTextService::getFontMetrics(const TextShapeData* font) {
  if (font == nullptr || font->font == nullptr || !font->isFont) return std::nullopt;
  hb_font_t* f = font->font;
  FontMetrics m;
  m.unitsPerEm = float(hb_face_get_upem(hb_font_get_face(f)));
  hb_font_extents_t extents{};
  hb_font_get_extents_for_direction(f, HB_DIRECTION_LTR, &extents);
  m.ascender = float(extents.ascender);
  m.descender = float(extents.descender);
  auto metric = [&](hb_ot_metrics_tag_t tag) {
    hb_position_t value = 0;
    // A metric the font does not supply becomes 0, which callers cannot tell from a real 0.
    return hb_ot_metrics_get_position(f, tag, &value) ? float(value) : 0.0f;
  };
  m.lineGap = metric(HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP);
  m.capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT);
  m.xHeight = metric(HB_OT_METRICS_TAG_X_HEIGHT);
  m.underlineOffset = metric(HB_OT_METRICS_TAG_UNDERLINE_OFFSET);
  m.underlineSize = metric(HB_OT_METRICS_TAG_UNDERLINE_SIZE);
  m.strikeoutOffset = metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
  m.strikeoutSize = metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
  return m;
}

void HarfBuzzTextService::evictUnusedFonts() {
  const auto now = clock_();
  std::erase_if(shapingFonts_, [&](const auto& entry) { return now - entry.second.lastAccess > kFontIdleLimit; });
  // This has to follow the erase above: the test looks for a font among those still shared, so run
  // earlier it would keep the glyphs of fonts about to go.
  glyphCache_.dropFontsExcept([&](const TextShapeData* font) {
    return std::any_of(shapingFonts_.begin(), shapingFonts_.end(),
                       [font](const auto& entry) { return entry.second.font.get() == font; });
  });
  for (auto it = fontCache_.begin(); it != fontCache_.end();) {
    // The limit is 20 seconds and the comparison strict, so a font last used exactly 20 seconds
    // ago stays. Releasing a record invalidates pointers getFont gave out for it, so callers
    // should ask again after an eviction instead of holding on to one.
    if (now - it->second.lastAccess > kFontIdleLimit) {
      releaseFont(it->second.font);
      it = fontCache_.erase(it);
    } else {
      ++it;
    }
  }
  // Coverage answers go with the last cached font they were about.
  std::erase_if(textSupportCache_, [&](const auto& entry) {
    return !fontCache_.contains(entry.first) && !shapingFonts_.contains(entry.first);
  });
}

std::vector<std::int32_t> HarfBuzzTextService::getGraphemeBoundaries(const std::string& text) {
  return graphemes_.boundaries(text);
}

}  // namespace qor::text::harfbuzz
