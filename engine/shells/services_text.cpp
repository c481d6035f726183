/*
 * Splits UTF-8 text into grapheme clusters with ICU. The layout and font methods give fixed
 * answers, and no state is shared between calls.
 */
#include "engine/shells/services_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

namespace qor::text::harfbuzz {

ShapedTextBlock HarfBuzzTextService::layoutText(core::ServiceRegistry&, const ShapedTextBlock& block,
                                                const FrameSize&, bool) {
  return block;
}

TextShapeData* HarfBuzzTextService::getFontFace(core::ServiceRegistry&, const std::string&) { return nullptr; }

bool HarfBuzzTextService::hasGlyphs(const char*, std::size_t, TextShapeData* face) { return face == nullptr; }

std::vector<std::int32_t> HarfBuzzTextService::getGraphemeBoundaries(const std::string& text) {
  // The leading 0 is put in by hand because the first next() already moves past it. Empty text
  // thus gives {0}, and "e" followed by a two-byte combining accent gives {0, 3}.
  std::vector<std::int32_t> boundaries{0};
  if (text.empty()) return boundaries;
  // One status runs through the ICU calls: after a failure the later ones do nothing.
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && iterator) {
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
      // Offsets of a UTF-8 UText are byte offsets.
      for (std::int32_t next = iterator->next(); next != icu::BreakIterator::DONE; next = iterator->next()) {
        boundaries.push_back(next);
      }
    }
  }
  utext_close(utext);
  // A finished walk over non-empty text ends at its byte length.
  if (boundaries.back() != static_cast<std::int32_t>(text.size())) {
    // The iterator failed: fall back to one boundary at the end.
    boundaries.assign({0, static_cast<std::int32_t>(text.size())});
  }
  return boundaries;
}

}  // namespace qor::text::harfbuzz
