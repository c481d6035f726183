// A page title cut short with "..." so that, 14 pixels high on screen, it is
// no wider than its page on screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::text {
class ShapedTextBlock;
}

namespace qor::designblocks {

// On a page: the title last shortened, what it was shortened for and the
// result, so that a title is shaped again only when one of those changes.
struct PageTitleFit {
  std::string title;
  std::string fontFileUri;
  std::string emojiFontFileUri;
  float screenWidth = 0.0f;
  std::string shown;
  bool operator==(const PageTitleFit&) const = default;
};

// The bytes of `title` to keep, at a grapheme boundary, for its shape at font
// size 1 (`shaped`) to fit `room` font units; at least one grapheme stays.
std::size_t pageTitleCut(const text::ShapedTextBlock& shaped, const std::vector<std::int32_t>& graphemes, float room);

// The title as the page shows it: unchanged when it fits or when it cannot
// be measured (no text service, no live camera, a page without size or
// world transform), else cut with "...", or "..." alone when even that
// does not fit. Kept in the page's PageTitleFit once the title font is
// loaded or has failed to load.
std::string shortenPageTitle(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity scene,
                             const std::string& title, const std::string& fontFileUri,
                             const std::string& emojiFontFileUri);

}  // namespace qor::designblocks
