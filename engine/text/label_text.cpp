/*
 * Turns a short label into shaped text in two steps that the caller chains: one splits the string
 * into font runs, the other lays the resulting request out. The split walks grapheme clusters, so
 * a cluster is never divided between two fonts. The layout asks the cache first and runs the text
 * service's shape, process and align steps only on a miss.
 */
#include "engine/text/label_text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/text/text_service.h"
#include "engine/utils/emoji.h"

namespace qor::utils {

text::TextShapingRequest makeTextWithEmojiFallback(core::ServiceRegistry& services, text::ITextService& textService,
                                                   const std::string& text, const std::string& fontUri,
                                                   const std::string& emojiFontUri, float fontSize) {
  text::TextShapingRequest request;
  request.text = text;
  const auto length = static_cast<std::int32_t>(text.size());
  auto addRun = [&](std::int32_t start, std::int32_t end, bool emoji) {
    text::TextShapingRun run;
    run.start = start;
    run.end = end;
    run.style.fontFileUri = emoji ? emojiFontUri : fontUri;
    run.style.fontSize = fontSize;
    request.runs.push_back(std::move(run));
  };

  // The boundaries are byte offsets into the UTF-8 text, the same unit as the run ends. Fewer than
  // two enclose no cluster, so the whole text, even an empty one, becomes one label run.
  const std::vector<std::int32_t> boundaries = textService.getGraphemeBoundaries(text);
  if (boundaries.size() < 2) {
    addRun(0, length, false);
    return request;
  }

  // Only emoji clusters reach the face look-up and the glyph coverage test.
  auto needsEmojiFont = [&](std::string_view cluster) {
    if (emojiFontUri.empty()) return false;
    icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(cluster.data(),
                                                                             static_cast<int32_t>(cluster.size())));
    if (!isEmoji(units)) return false;
    // char32At joins a surrogate pair, so the test sees the whole first code point.
    if (u_isWhitespace(units.char32At(0))) return false;
    text::TextShapeData* face = textService.getFont(services, fontUri);
    // Without a label face coverage can't be tested, and the cluster stays in the label font.
    if (face == nullptr) return false;
    return !textService.fontSupportsText(cluster.data(), cluster.size(), face);
  };

  std::int32_t runStart = 0;
  bool previous = false;
  const std::string_view whole(text);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::int32_t start = boundaries[i];
    const std::int32_t end = boundaries[i + 1];
    const bool emoji = needsEmojiFont(whole.substr(static_cast<std::size_t>(start),
                                                   static_cast<std::size_t>(end - start)));
    // A run closes where the font choice flips. With a 4-byte emoji the label font lacks, followed
    // by "a", the flip at 0 adds nothing because runStart equals start; the flip at 4 adds 0..4 as
    // emoji, and the line below adds 4..5 as label.
    if (emoji != previous && runStart < start) {
      addRun(runStart, start, previous);
      runStart = start;
    }
    if (end == length && length > runStart) addRun(runStart, length, emoji);
    previous = emoji;
  }
  if (request.runs.empty()) addRun(0, length, false);
  return request;
}

text::ShapedTextBlock shapeTextWithCache(core::ServiceRegistry& services, text::ITextService& textService,
                                         const text::TextShapingRequest& request) {
  auto* cache = services.getService<text::TextShapeCacheService>();
  text::TextShapeCacheKey key{request, -1, 0.0f, 0.0f, false, -1.0f, -1.0f};
  if (cache != nullptr) {
    // The cached block is shared and const, so the caller gets a copy.
    if (std::shared_ptr<const text::ShapedTextBlock> cached = cache->lookup(key)) return *cached;
  }
  const text::FrameSize frame{10000.0f, 0.0f};
  text::ShapedTextBlock block(services, request);
  // Each step takes the block the previous one returned, and all use the same frame.
  block = textService.shapeText(services, block, frame, false);
  block = textService.processShapedText(std::move(block), frame);
  text::ShapedTextBlock result = textService.alignShapedText(std::move(block), frame);
  // The cache gets its own copy under the key looked up above, so the next equal request can skip
  // the layout.
  if (cache != nullptr) cache->store(services, key, std::make_shared<const text::ShapedTextBlock>(result));
  return result;
}

}  // namespace qor::utils
