// The title a page shows above its top edge in the editor: the expanded
// title text (kept on the page until one of its inputs changes), the text
// block that shows it and the placement of that block, or of the block in
// which the title is being edited, above the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/color.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

// What the generated title block shows.
struct PageTitleLook {
  std::string text;
  types::Color color;
  bool operator==(const PageTitleLook&) const = default;
};

// The page's expanded title for its 1-based `number`, from the cache when
// its inputs are unchanged; none when titles are hidden or the page has no
// world transform yet. A template that cannot be expanded gives an empty
// title.
std::optional<std::string> pageTitleText(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                         ecs::Entity page, std::int32_t number);

// The title to generate for the page, shortened to the page's width on
// screen; none when there is nothing to show.
std::optional<PageTitleLook> pageTitleLook(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                           ecs::Entity page, ecs::Entity scene, const std::string& title);

// The page's child in which its title is being edited: the first child with
// PageTitleEditing while "page/title/canEdit" is on; null otherwise.
ecs::Entity editedPageTitle(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                            ecs::Entity page);

// Styles a freshly generated text block as the page's title.
void styleGeneratedPageTitle(entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                             ecs::Entity page, ecs::Entity scene, ecs::Entity block, const PageTitleLook& look);

// Places a title block above the page: anchored at the page's top edge
// when `height` is 0, else held `height` above it. The gap is 8 screen
// pixels, less inside a tightly spaced vertical stack.
void placePageTitle(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene, ecs::Entity title,
                    float height);

// Gives the edited title its automatic size and holds it at the height it
// had when the edit began.
void placeEditedPageTitle(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene,
                          ecs::Entity edited);

// After layout: the font size of a title child that keeps it 14 pixels high
// on screen.
void sizePageTitleFont(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene, ecs::Entity title);

}  // namespace qor::designblocks
