#include "engine/designblocks/blocks/decorations/page_world_scale.h"

#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <utility>

#include "engine/designblocks/base/world_transform.h"
#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

glm::mat4 pageWorldAxes(const ecs::Registry& reg, ecs::Entity page) {
  // The page and its reference ancestors, from the page up; bounded by the
  // number of entities, so that a cycle cannot hang the walk.
  std::vector<ecs::Entity> chain;
  for (ecs::Entity at = page; at != ecs::nullEntity && reg.valid(at) && chain.size() <= reg.alive();
       at = scene::findReferenceAncestor(reg, at)) {
    chain.push_back(at);
  }
  // From the top down, each block's transform after its reference's, as
  // the transforms system composes them: the axes come out as the ones it
  // writes (a frame's origin moves none of them).
  glm::mat4 world(1.0f);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const auto* rotation = std::as_const(reg).tryGet<scene::EulerRotation>(*it);
    const auto* scale = std::as_const(reg).tryGet<scene::Scale>(*it);
    world = world * scene::localTransform(glm::vec3(0.0f), rotation != nullptr ? rotation->value : glm::vec3(0.0f),
                                          scale != nullptr ? scale->value : glm::vec3(1.0f));
  }
  return world;
}

float pageWorldScale(const ecs::Registry& reg, ecs::Entity page) {
  return glm::length(glm::vec3(pageWorldAxes(reg, page)[0]));
}

}  // namespace qor::designblocks
