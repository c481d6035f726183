#include "engine/shells/editor_systems.h"

#include <string>

namespace qor::editor {

namespace {

// A functional system whose body is still to be written: it does nothing.
std::unique_ptr<entities::FunctionalSystem> unbuiltFunctionalSystem(const std::string& name) {
  return std::make_unique<shells::UnbuiltFunctionalSystem>(name);
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createReparentOutOfPageElementsToHoveredPageSystem(
    entities::SceneEntitiesService&, entities::MainEntitiesService&) {
  return unbuiltFunctionalSystem("Reparent Out Of Page Elements To Hovered Page System");
}
std::unique_ptr<entities::FunctionalSystem> createReparentBlocksBetweenPagesAndSceneSystem(
    entities::SceneEntitiesService&, entities::MainEntitiesService&) {
  return unbuiltFunctionalSystem("Reparent Blocks Between Pages And Scene System");
}

}  // namespace qor::editor
