/*
 * Splits each run of a request wherever the font has to change, cluster by cluster, so that a
 * grapheme is not divided between fonts. A cluster keeps the run's own font if that supports it,
 * else takes the first fallback that does, else stays with its own. For "ab 😀" in a run from 0 to
 * 8, where only a fallback has the emoji, the pieces are 0 to 3 and 3 to 8.
 */
#include "engine/text/font_fallback.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "engine/text/text_service.h"

namespace qor::text {

namespace {

bool mayFallBack(const std::string& text, std::int32_t start, std::int32_t end) {
  UChar32 c = 0;
  std::int32_t at = start;
  // Reads only the first code point and does not test for an empty range, so callers must pass
  // start < end.
  U8_NEXT_OR_FFFD(reinterpret_cast<const std::uint8_t*>(text.data()), at, end, c);
  return !u_isUWhiteSpace(c) && !u_iscntrl(c);
}

}  // namespace

TextShapingRequest applyFontFallback(core::ServiceRegistry& services, ITextService& textService,
                                     const TextShapingRequest& request, const std::vector<std::string>& fallbackFontUris) {
  TextShapingRequest result = request;
  result.runs.clear();
  const std::vector<std::int32_t> clusters = textService.getGraphemeBoundaries(request.text);
  const std::int32_t n = std::int32_t(request.text.size());
  for (const TextShapingRun& run : request.runs) {
    TextShapeData* own = textService.getFont(services, run.style.fontFileUri);
    auto fontFor = [&](std::int32_t start, std::int32_t end) -> const std::string& {
      // The test of `start` must come before mayFallBack, which would otherwise read past the
      // text.
      if (own == nullptr || start >= n || !mayFallBack(request.text, start, end)) return run.style.fontFileUri;
      const char* bytes = request.text.data() + start;
      if (textService.fontSupportsText(bytes, std::size_t(end - start), own)) return run.style.fontFileUri;
      for (const std::string& uri : fallbackFontUris) {
        TextShapeData* font = textService.getFont(services, uri);
        if (font != nullptr && textService.fontSupportsText(bytes, std::size_t(end - start), font)) return uri;
      }
      return run.style.fontFileUri;
    };
    std::int32_t pieceStart = run.start;
    // Points at the run's own URI or at an entry of the fallback list. fontFor returns references
    // to these, which outlive the loop; a returned copy would dangle.
    const std::string* pieceFont = nullptr;
    auto emit = [&](std::int32_t end) {
      if (end <= pieceStart) return;
      TextShapingRun piece = run;
      piece.start = pieceStart;
      piece.end = end;
      piece.style.fontFileUri = pieceFont != nullptr ? *pieceFont : run.style.fontFileUri;
      result.runs.push_back(std::move(piece));
      pieceStart = end;
    };
    // Clusters inside the run; the run's end (possibly past the text) closes
    // the last piece.
    auto it = std::upper_bound(clusters.begin(), clusters.end(), run.start);
    std::int32_t at = run.start;
    while (at < run.end) {
      std::int32_t next = it != clusters.end() ? std::min(*it, run.end) : run.end;
      // Guarantees progress: a boundary that does not move forward would keep the loop running
      // forever.
      if (next <= at) next = run.end;
      // White space and controls stay in the font of the text before them.
      // So does the end-of-text position.
      const bool neutral = at >= n || !mayFallBack(request.text, at, std::min(next, n));
      const std::string& font = neutral && pieceFont != nullptr ? *pieceFont : fontFor(at, std::min(next, n));
      // The finished piece is emitted before pieceFont changes, because emit takes its font from
      // there.
      if (pieceFont != nullptr && font != *pieceFont) emit(at);
      pieceFont = &font;
      at = next;
      if (it != clusters.end()) ++it;
    }
    emit(run.end);
    // An empty run never enters the loop and emits nothing, so it is passed on unchanged.
    if (run.start >= run.end) result.runs.push_back(run);
  }
  return result;
}

}  // namespace qor::text
