// A spatial index of one block's children for the hit test: the world
// bounds of every child that can be hit, in a grid, so that a request
// examines only the children whose bounds it meets (and the pages, stacks
// and pass-through containers, which the walk visits whatever it hits).
// The walk stays the same; the index only leaves out sure misses.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"

namespace qor::hittest {

// Below this many children a parent is walked without an index.
inline constexpr std::size_t kIndexedChildCount = 64;

class ChildHitIndex {
 public:
  // Indexes `children` (in list order) from the registry's current state.
  void build(const ecs::Registry& reg, const std::vector<ecs::Entity>& children);
  // The positions in the child list that a point or a world box may hit,
  // ascending.
  void query(const glm::vec2& point, std::vector<std::uint32_t>& out) const;
  void query(const glm::vec4& box, std::vector<std::uint32_t>& out) const;

  const std::vector<ecs::Entity>& children() const { return children_; }
  std::uint64_t generation = 0;

 private:
  void collect(int x0, int y0, int x1, int y1, std::vector<std::uint32_t>& out) const;

  std::vector<ecs::Entity> children_;
  // Visited whatever the request: pages, stacks, pass-through containers.
  std::vector<std::uint32_t> always_;
  glm::vec2 origin_{0.0f};
  glm::vec2 cell_{1.0f};
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<glm::vec4> bounds_;
};

}  // namespace qor::hittest
