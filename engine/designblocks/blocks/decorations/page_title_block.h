// The page's generated title: a text block above the page, 14 pixels high
// on screen, in the title colour (the highlight colour on a selected page),
// made anew for a frame in the editor and never exported.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/blocks/decorations/page_title_look.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::ecs {
class Registry;
}

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

struct DesignBlockContext;

// The look of the page's title block in this frame; nothing when the page
// shows none: titles hidden, an empty title, the title being edited
// (`edited`), no text block type to show it, or no camera in the scene to
// size it for. Keeps the page's expanded title current either way.
std::optional<PageTitleLook> pageTitleLook(core::ServiceRegistry& services, const settings::QORSettings& settings,
                                           ecs::Entity page, ecs::Entity scene, std::int32_t number, bool edited);

// Generates the page's title block through the context, places it above
// the page and gives it its font size.
ecs::Entity generatePageTitle(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity scene,
                              const PageTitleLook& look, DesignBlockContext& context);

// The page's generated title block, found among its generated blocks at the
// end of its list of children; null when it has none.
ecs::Entity generatedPageTitle(const ecs::Registry& reg, ecs::Entity page);

// Places last frame's title block, which the page keeps, above the page
// as seen now, at the font size it has there.
void placeKeptPageTitle(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity scene);

}  // namespace qor::designblocks
