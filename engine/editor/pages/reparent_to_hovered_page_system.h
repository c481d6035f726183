// A block dragged off its page and over another one becomes that page's
// child, keeping its place in the world; dragged back over its own page it
// only loses OutOfPageTag. With "page/reparentBlocksToSceneWhenOutOfPage"
// on, the page it overlaps most takes it, also straight from page to page.
#pragma once

#include <memory>

#include "engine/entities/entities_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createReparentOutOfPageElementsToHoveredPageSystem(
    entities::SceneEntitiesService& scene, entities::MainEntitiesService& main);

}  // namespace qor::editor
