/*
 * Cuts a page title so that it and three dots fit the page's width on screen. shortenPageTitle
 * shapes the title at size 1, compares its width at title size with the page's and, where it is
 * too wide, asks pageTitleCut how much of the string to keep. Both take the width of a run from
 * its bounds, so the test and the cut measure alike.
 */
#include "engine/designblocks/blocks/design/page_title_shortening.h"

#include <algorithm>
#include <optional>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/page_title.h"
#include "engine/entities/entities_service.h"
#include "engine/model/layout/layout_components.h"
#include "engine/text/label_text.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_service.h"

namespace qor::designblocks {

namespace {

using ecs::Entity;

constexpr const char* kEllipsis = "...";

// The page's width on screen in pixels; nothing when it cannot be told.
std::optional<float> screenWidth(const entities::SceneEntitiesService& entities, Entity page, Entity scene) {
  const auto* size = entities.registry.tryGet<layout::Size>(page);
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

// The graphemes must be in ascending order, as the boundary is found by binary search.
std::size_t pageTitleCut(const text::ShapedTextBlock& shaped, const std::vector<std::int32_t>& graphemes, float room) {
  std::int32_t cut = 0;
  float x0 = 0.0f;
  for (const text::ShapedRun& run : shaped.runs) {
    if (!run.glyphs.empty()) {
      // Starts at the second glyph, whose position marks where the first one ends, and stops at
      // the shortest of the three arrays so that none is read past its end.
      for (std::size_t i = 1; i < run.glyphs.size() && i < run.positions.size() && i < run.clusters.size(); ++i) {
        if (x0 + run.positions[i].x <= room) cut = static_cast<std::int32_t>(run.clusters[i]);
      }
      if (x0 + run.bounds.width <= room) cut = run.end;
    }
    x0 += run.bounds.width;
  }
  // The largest grapheme boundary not past the cut, and never no grapheme.
  const auto above = std::upper_bound(graphemes.begin(), graphemes.end(), cut);
  // With boundaries 0, 1, 4 and 5 and a cut of 3, the first one above is 4 and 1 is kept, so the
  // grapheme from 1 to 4 is not split.
  std::int32_t keep = above == graphemes.begin() ? 0 : *std::prev(above);
  if (keep == 0) keep = graphemes.size() > 1 ? graphemes[1] : 0;
  return static_cast<std::size_t>(std::max(keep, 0));
}

std::string shortenPageTitle(core::ServiceRegistry& services, Entity page, Entity scene, const std::string& title,
                             const std::string& fontFileUri, const std::string& emojiFontFileUri) {
  auto* textService = services.getService<text::ITextService>();
  if (textService == nullptr) return title;
  const std::optional<float> width = screenWidth(services.get<entities::SceneEntitiesService>(), page, scene);
  // The negated comparison also catches NaN, and the title then stays whole.
  if (!width || !(*width > 0.0f)) return title;
  const text::ShapedTextBlock shaped = utils::shapeTextWithCache(
      services, *textService, utils::makeTextWithEmojiFallback(services, *textService, title, fontFileUri,
                                                               emojiFontFileUri, 1.0f));
  if (totalWidth(shaped) * kPageTitleScreenSize <= *width) return title;

  const text::ShapedTextBlock ellipsis = utils::shapeTextWithCache(
      services, *textService, utils::makeTextWithEmojiFallback(services, *textService, kEllipsis, fontFileUri, "", 1.0f));
  const float ellipsisWidth = ellipsis.runs.empty() ? 0.0f : ellipsis.runs.front().bounds.width;
  const float room = *width / kPageTitleScreenSize - ellipsisWidth;
  // A page too narrow for the dots themselves still shows them, without any of the title.
  if (room <= 0.0f) return kEllipsis;
  const std::size_t keep = pageTitleCut(shaped, textService->getGraphemeBoundaries(title), room);
  return title.substr(0, std::min(keep, title.size())) + kEllipsis;
}

}  // namespace qor::designblocks
