#include "engine/operations/property_owner_hint.h"

#include <fmt/format.h>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::operations {

namespace {

std::uint64_t number(ecs::Entity entity) { return ecs::toIntegral(entity); }

struct Owner {
  ecs::Entity block = ecs::nullEntity;
  const char* what = "";
  const char* method = "";
};

// The render block of the key's kind that `block` uses, unless `block` is
// of that kind itself.
Owner ownerOf(const ecs::Registry& registry, ecs::Entity block, std::string_view key) {
  using namespace designblocks;
  if (key.starts_with("fill/") && !registry.allOf<FillBlockTag>(block)) {
    if (const auto* fill = registry.tryGet<Fill>(block)) return {fill->value, "fill", "getFill"};
  } else if (key.starts_with("shape/") && !registry.allOf<ShapeBlockTag>(block)) {
    if (const auto* shape = registry.tryGet<DesignBlockShape>(block)) return {shape->value, "shape", "getShape"};
  } else if (key.starts_with("blur/") && !registry.allOf<BlurBlockTag>(block)) {
    if (const auto* blur = registry.tryGet<Blur>(block)) return {blur->value, "blur", "getBlur"};
  } else if (key.starts_with("effect/") && !registry.allOf<EffectBlockTag>(block)) {
    const auto* stack = registry.tryGet<DesignBlockEffectsStack>(block);
    if (stack != nullptr && !stack->effects.empty()) return {stack->effects.front(), "effects", "getEffects"};
  }
  return {};
}

}  // namespace

std::string propertyOwnerHint(const ecs::Registry& registry, ecs::Entity block, std::string_view key) {
  if (!registry.valid(block)) return {};
  const Owner owner = ownerOf(registry, block, key);
  if (owner.block == ecs::nullEntity || !registry.valid(owner.block)) return {};
  if (std::string_view(owner.what) == "effects") {
    return fmt::format("{} belongs to one of the block's effects (the first is block {}): {}({}) names them", key,
                       number(owner.block), owner.method, number(block));
  }
  return fmt::format("{} belongs to the block's {} (block {}): {}({}) names it", key, owner.what, number(owner.block),
                     owner.method, number(block));
}

std::string blockTypeText(const ecs::Registry& registry, ecs::Entity block) {
  if (!registry.valid(block)) return {};
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type != nullptr ? fmt::format(" of type \"{}\"", type->key) : std::string();
}

}  // namespace qor::operations
