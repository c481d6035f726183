// What the work of pages and texts reads of a scene's props: all of them
// but the page size its document records, which only a save, a load and
// the scene's queries read. A change tracker keeps one, so that writing
// that size alone (as an undo does, to the size a load of the step's
// document gives) asks no page or text for its work again.
#pragma once

#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/model/designblocks/scene_props.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class ScenePropsReads {
 public:
  // Keeps the scene's props as they are now (a scene made or given props).
  void keep(const ecs::Registry& registry, ecs::Entity scene);
  // Keeps the props of every scene, as they are now (on connecting).
  void keepEvery(const ecs::Registry& registry);
  // Whether the scene's props now differ in what pages and texts read from
  // the props kept of it; a scene without props, or none kept, always
  // differs. Keeps the props as they are now.
  bool changedForPages(const ecs::Registry& registry, ecs::Entity scene);
  void forget(ecs::Entity scene);
  void clear() { seen_.clear(); }

 private:
  std::vector<std::pair<ecs::Entity, SceneProps>> seen_;
};

}  // namespace qor::designblocks
