// Render blocks (fills, shapes, effects, blurs, animations) and the
// references between design blocks and them.
#pragma once

#include <unordered_set>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::designblocks {

// Marks fills, shapes, effects, blurs and animations: blocks that serve
// design blocks and are not part of the block tree.
struct RenderBlockTag {};

// The kinds of render blocks; each render block type adds one of them.
struct FillBlockTag {};

struct ShapeBlockTag {};

struct EffectBlockTag {};

struct BlurBlockTag {};

struct AnimationBlockTag {};

// On a render block (fill, shape, effect, blur, animation): the design
// blocks it serves.
struct RenderBlockConnections {
  std::unordered_set<ecs::Entity> connections;
  bool operator==(const RenderBlockConnections&) const = default;
};

// A block's fill: the switch and the fill's render block.
struct Fill {
  bool enabled = false;
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const Fill&) const = default;
};

// The shape render block of a block.
struct DesignBlockShape {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const DesignBlockShape&) const = default;
};

// The effect render blocks of a block, in stack order.
struct DesignBlockEffectsStack {
  std::vector<ecs::Entity> effects;
  bool operator==(const DesignBlockEffectsStack&) const = default;
};

// The blur render block of a block.
struct Blur {
  bool enabled = false;
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const Blur&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::RenderBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::RenderBlockConnections>;
extern template class qor::ecs::Storage<qor::designblocks::Fill>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockShape>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockEffectsStack>;
extern template class qor::ecs::Storage<qor::designblocks::Blur>;
