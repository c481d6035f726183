// Where a block stands among its parent's children, for the records of one
// save. A parent's children are numbered once, the first time one of them is
// asked for, so that saving n siblings costs n look-ups instead of n
// searches of n children.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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
  std::unordered_set<std::uint32_t> numberedParents_;
};

}  // namespace qor::serialize
