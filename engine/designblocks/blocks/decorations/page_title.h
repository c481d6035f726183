// The page title's place above the page's top edge: of a title block, and
// of the block in which the title is being edited, which stays at the height
// it had when the edit began; and the title's font size, which keeps it 14
// pixels high on screen.
#pragma once

#include <optional>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

// The height of a page title on screen, in pixels.
inline constexpr float kPageTitleScreenSize = 14.0f;

// The length on screen, in pixels, of one unit of the page, seen by the
// camera of `scene` (at the page's world scale, page_world_scale.h); nothing
// without a live camera.
std::optional<float> screenPixelsPerUnit(const entities::SceneEntitiesService& entities, ecs::Entity page,
                                         ecs::Entity scene);

// The page's child in which its title is being edited: the first child with
// PageTitleEditing while "page/title/canEdit" is on; null otherwise.
ecs::Entity editedPageTitle(const entities::SceneEntitiesService& entities, const settings::QORSettings& settings,
                            ecs::Entity page);

// Places a title block above the page: anchored at the page's top edge
// when `height` is 0, else held `height` above it. The gap is 8 screen
// pixels, less inside a tightly spaced vertical stack.
void placePageTitle(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene, ecs::Entity title,
                    float height);

// Gives the edited title its automatic size and holds it at the height it
// had when the edit began.
void placeEditedPageTitle(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene,
                          ecs::Entity edited);

// The font size of a title child that keeps it 14 pixels high on screen:
// given as the title is generated or kept, and again after layout.
void sizePageTitleFont(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene, ecs::Entity title);

}  // namespace qor::designblocks
