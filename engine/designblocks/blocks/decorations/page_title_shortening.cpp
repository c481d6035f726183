#include "engine/designblocks/blocks/decorations/page_title_shortening.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/decorations/page_title.h"
#include "engine/entities/entities_service.h"
#include "engine/model/layout/layout_components.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/label_text.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr const char* kEllipsis = "...";

// The page's width on screen in pixels; nothing when it cannot be told.
std::optional<float> screenWidth(const entities::SceneEntitiesService& entities, Entity page, Entity scene) {
  const auto* size = std::as_const(entities.registry).tryGet<layout::Size>(page);
  const std::optional<float> perUnit = screenPixelsPerUnit(entities, page, scene);
  if (size == nullptr || !perUnit) return std::nullopt;
  return size->width.value * *perUnit;
}

float totalWidth(const text::ShapedTextBlock& shaped) {
  float total = 0.0f;
  for (const text::ShapedRun& run : shaped.runs) total += run.bounds.width;
  return total;
}

}  // namespace

std::size_t pageTitleCut(const text::ShapedTextBlock& shaped, const std::vector<std::int32_t>& graphemes, float room) {
  std::int32_t cut = 0;
  float x0 = 0.0f;
  for (const text::ShapedRun& run : shaped.runs) {
    if (!run.glyphs.empty()) {
      for (std::size_t i = 1; i < run.glyphs.size() && i < run.positions.size() && i < run.clusters.size(); ++i) {
        if (x0 + run.positions[i].x <= room) cut = static_cast<std::int32_t>(run.clusters[i]);
      }
      if (x0 + run.bounds.width <= room) cut = run.end;
    }
    x0 += run.bounds.width;
  }
  // The largest grapheme boundary not past the cut, and never no grapheme.
  const auto above = std::upper_bound(graphemes.begin(), graphemes.end(), cut);
  std::int32_t keep = above == graphemes.begin() ? 0 : *std::prev(above);
  if (keep == 0) keep = graphemes.size() > 1 ? graphemes[1] : 0;
  return static_cast<std::size_t>(std::max(keep, 0));
}

namespace {

// The first `length` bytes of `text`, or fewer to end at a code point.
std::string prefixOf(const std::string& text, std::size_t length) {
  if (length >= text.size()) return text;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return text.substr(0, length);
}

// The shape of the title at font size 1 as far as it can be shown: a title
// is shaped by a prefix that grows fourfold until it is twice as wide as
// the page on screen or the whole title, so that a long title costs what
// its page can show (the glyphs past the cut, near the prefix's end, are
// never kept). Returns the prefix shaped.
std::string shapedPrefix(core::ServiceRegistry& services, text::ITextService& textService, const std::string& title,
                         const std::string& fontFileUri, const std::string& emojiFontFileUri, float width,
                         text::ShapedTextBlock& shaped) {
  constexpr std::size_t kFirstPrefix = 4096;
  for (std::size_t length = kFirstPrefix;; length *= 4) {
    std::string prefix = prefixOf(title, length);
    shaped = utils::shapeTextWithCache(
        services, textService,
        utils::makeTextWithEmojiFallback(services, textService, prefix, fontFileUri, emojiFontFileUri, 1.0f));
    if (prefix.size() == title.size() || totalWidth(shaped) * kPageTitleScreenSize > 2.0f * width) return prefix;
  }
}

std::string shorten(core::ServiceRegistry& services, text::ITextService& textService, const std::string& title,
                    const std::string& fontFileUri, const std::string& emojiFontFileUri, float width) {
  text::ShapedTextBlock shaped;
  const std::string measured = shapedPrefix(services, textService, title, fontFileUri, emojiFontFileUri, width, shaped);
  if (measured.size() == title.size() && totalWidth(shaped) * kPageTitleScreenSize <= width) return title;

  const text::ShapedTextBlock ellipsis = utils::shapeTextWithCache(
      services, textService, utils::makeTextWithEmojiFallback(services, textService, kEllipsis, fontFileUri, "", 1.0f));
  const float ellipsisWidth = ellipsis.runs.empty() ? 0.0f : ellipsis.runs.front().bounds.width;
  const float room = width / kPageTitleScreenSize - ellipsisWidth;
  if (room <= 0.0f) return kEllipsis;
  const std::size_t keep = pageTitleCut(shaped, textService.getGraphemeBoundaries(measured), room);
  return title.substr(0, std::min(keep, measured.size())) + kEllipsis;
}

// Whether the font is loaded or will never be: a font still loading
// measures nothing, and the title is measured again once it is there.
bool fontSettled(core::ServiceRegistry& services, text::ITextService& textService, const std::string& uri) {
  if (textService.getFont(services, uri) != nullptr) return true;
  auto* source = services.getService<text::FontSource>();
  if (source == nullptr) return true;
  return source->requestFont(services, text::parseFontVariationUri(uri).baseUri, false) != text::FontDataState::Pending;
}

}  // namespace

std::string shortenPageTitle(core::ServiceRegistry& services, Entity page, Entity scene, const std::string& title,
                             const std::string& fontFileUri, const std::string& emojiFontFileUri) {
  auto* textService = services.getService<text::ITextService>();
  if (textService == nullptr) return title;
  auto& entities = services.get<entities::SceneEntitiesService>();
  const std::optional<float> width = screenWidth(entities, page, scene);
  if (!width || !(*width > 0.0f)) return title;
  auto& reg = entities.registry;
  if (const auto* fit = std::as_const(reg).tryGet<PageTitleFit>(page);
      fit != nullptr && fit->screenWidth == *width && fit->title == title && fit->fontFileUri == fontFileUri &&
      fit->emojiFontFileUri == emojiFontFileUri) {
    return fit->shown;
  }
  std::string shown = shorten(services, *textService, title, fontFileUri, emojiFontFileUri, *width);
  if (fontSettled(services, *textService, fontFileUri)) {
    reg.emplaceOrReplace<PageTitleFit>(page, PageTitleFit{title, fontFileUri, emojiFontFileUri, *width, shown});
  }
  return shown;
}

}  // namespace qor::designblocks
