// Where a property that a block lacks is found instead: the keys of a fill,
// a shape, a blur or an effect belong to those blocks, not to the design
// block that uses them, so a key of the fill read or written on a graphic
// names the graphic's fill and the method that finds it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"

namespace qor::operations {

// Words for an error's context, for a key of a kind of block that `block`
// is not but uses one of: "fill/color/value belongs to the block's fill
// (block 7): getFill(5) names it" where that block has the key (`holdsKey`),
// else the kind of block that has it: "fill/color/value belongs to a color
// fill, which the block's fill (block 7) of type
// "//velmar.qor/fill/gradient/linear" is not". Empty otherwise.
std::string propertyOwnerHint(const ecs::Registry& registry, ecs::Entity block, std::string_view key,
                              const std::function<bool(ecs::Entity)>& holdsKey);

// A blank, "of type", a blank and the block's type key in double quotes,
// as the errors of a block without a component name it; empty for a block
// without a type.
std::string blockTypeText(const ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::operations
