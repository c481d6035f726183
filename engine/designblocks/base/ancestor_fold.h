// A value that each block takes from its chain of parents (its depth, the
// block its transforms refer to, its outermost group), computed once per
// block and walk: a walk that asks it of every block of a chain n deep costs
// n steps, where climbing from each block would cost n * n / 2.
//
// The value of a block whose Parent names no entity, or none that is alive,
// is `top(block, broken)`, `broken` telling the second case (and a chain of
// parents that comes back to itself, which counts as broken where it would
// close); the value of a block under a live parent is `step(value of the
// parent, parent)`.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_memo.h"
#include "engine/ecs/registry.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

template <typename T>
struct AncestorFold {
  ecs::EntityMemo<T> memo;
  // The blocks climbed past, kept from walk to walk.
  std::vector<ecs::Entity> path;

  // Forgets the values of the previous walk (the tree may have changed).
  void start() { memo.start(); }

  template <typename Top, typename Step>
  T of(const ecs::Registry& registry, ecs::Entity block, Top&& top, Step&& step) {
    path.clear();
    const T* known = nullptr;
    ecs::Entity current = block;
    bool broken = false;
    for (std::size_t steps = registry.alive() + 1;; --steps) {
      known = memo.find(current);
      if (known != nullptr) break;
      path.push_back(current);
      const auto* parent = registry.tryGet<scene::Parent>(current);
      if (parent == nullptr || parent->value == ecs::nullEntity) break;
      if (!registry.valid(parent->value) || steps == 0) {
        broken = true;
        break;
      }
      current = parent->value;
    }
    T value = known != nullptr ? *known : T{};
    std::size_t i = path.size();
    if (known == nullptr) {
      --i;
      value = memo.store(path[i], top(path[i], broken));
    }
    while (i-- > 0) {
      const ecs::Entity parent = registry.get<scene::Parent>(path[i]).value;
      value = memo.store(path[i], step(value, parent));
    }
    return value;
  }
};

}  // namespace qor::designblocks
