#include "engine/operations/property_owner_hint.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::operations {

namespace {

std::uint64_t number(ecs::Entity entity) { return ecs::toIntegral(entity); }

struct Owner {
  // The blocks of the key's kind that the block uses (a fill, a shape, a
  // blur: one; the effects: all of them, in order).
  std::vector<ecs::Entity> blocks;
  const char* what = "";
  const char* method = "";
};

// The render blocks of the key's kind that `block` uses, unless `block` is
// of that kind itself.
Owner ownerOf(const ecs::Registry& registry, ecs::Entity block, std::string_view key) {
  using namespace designblocks;
  if (key.starts_with("fill/") && !registry.allOf<FillBlockTag>(block)) {
    if (const auto* fill = registry.tryGet<Fill>(block)) return {{fill->value}, "fill", "getFill"};
  } else if (key.starts_with("shape/") && !registry.allOf<ShapeBlockTag>(block)) {
    if (const auto* shape = registry.tryGet<DesignBlockShape>(block)) return {{shape->value}, "shape", "getShape"};
  } else if (key.starts_with("blur/") && !registry.allOf<BlurBlockTag>(block)) {
    if (const auto* blur = registry.tryGet<Blur>(block)) return {{blur->value}, "blur", "getBlur"};
  } else if (key.starts_with("effect/") && !registry.allOf<EffectBlockTag>(block)) {
    if (const auto* stack = registry.tryGet<DesignBlockEffectsStack>(block)) return {stack->effects, "effect", "getEffects"};
  }
  return {};
}

// The kind of block a key names between its first two slashes, as words:
// "color" for "fill/color/value", "vector path" for
// "shape/vector_path/path"; empty for a key of two parts.
std::string kindOf(std::string_view key) {
  const std::size_t first = key.find('/');
  const std::size_t second = key.find('/', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return {};
  std::string kind(key.substr(first + 1, second - first - 1));
  std::replace(kind.begin(), kind.end(), '_', ' ');
  return kind + " ";
}

}  // namespace

std::string propertyOwnerHint(const ecs::Registry& registry, ecs::Entity block, std::string_view key,
                              const std::function<bool(ecs::Entity)>& holdsKey) {
  if (!registry.valid(block)) return {};
  Owner owner = ownerOf(registry, block, key);
  std::erase_if(owner.blocks, [&](ecs::Entity used) { return !registry.valid(used); });
  if (owner.blocks.empty()) return {};
  const auto holder = std::find_if(owner.blocks.begin(), owner.blocks.end(), holdsKey);
  const bool effects = std::string_view(owner.what) == "effect";
  if (holder == owner.blocks.end()) {
    // Used blocks of another kind: the kind that has the key.
    if (effects) {
      return fmt::format("{} belongs to {}{}effect, which none of the block's effects is", key,
                         kindOf(key).empty() ? "an " : "a ", kindOf(key));
    }
    return fmt::format("{} belongs to a {}{}, which the block's {} (block {}){} is not", key, kindOf(key), owner.what,
                       owner.what, number(owner.blocks.front()), blockTypeText(registry, owner.blocks.front()));
  }
  if (effects) {
    return fmt::format("{} belongs to one of the block's effects (the first that has it is block {}): {}({}) names them",
                       key, number(*holder), owner.method, number(block));
  }
  return fmt::format("{} belongs to the block's {} (block {}): {}({}) names it", key, owner.what, number(*holder),
                     owner.method, number(block));
}

std::string blockTypeText(const ecs::Registry& registry, ecs::Entity block) {
  if (!registry.valid(block)) return {};
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  return type != nullptr ? fmt::format(" of type \"{}\"", type->key) : std::string();
}

}  // namespace qor::operations
