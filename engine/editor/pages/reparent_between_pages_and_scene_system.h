// With "page/reparentBlocksToSceneWhenOutOfPage" on, a block being moved,
// resized or rotated off every visible page becomes a child of the scene,
// and a child of the scene dragged onto a page becomes the page's child;
// each keeps its place in the world.
#pragma once

#include <memory>

#include "engine/entities/entities_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createReparentBlocksBetweenPagesAndSceneSystem(
    entities::SceneEntitiesService& scene, entities::MainEntitiesService& main);

}  // namespace qor::editor
