// Where a block stands among its parent's children, for the records of one
// save. The first block asked for among a parent's children is searched for;
// at the second the children are numbered, once, so that saving n siblings
// costs n look-ups instead of n searches of n children, and saving one
// block (an element) costs one search, not the numbering of its siblings.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}  // namespace qor::ecs

namespace qor::serialize {

class ChildPositions {
 public:
  // The block's place in the children its parent lists (the first place
  // where it is listed more than once); -1 when it has no parent, its parent
  // is gone or does not list it. The hierarchy must not change while one
  // object answers.
  std::int32_t of(const ecs::Registry& registry, ecs::Entity block);

 private:
  // By parent and child, both as integers.
  std::unordered_map<std::uint64_t, std::int32_t> places_;
  // The parents asked for, each with whether its children are numbered.
  std::unordered_map<std::uint32_t, bool> parents_;
};

}  // namespace qor::serialize
