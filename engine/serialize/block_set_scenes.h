// A block set carries blocks out of one scene and into another: it holds no
// scene, of which an engine has one. Written or read, a scene among its
// blocks is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"

namespace qor::serialize {

// Whether the block is a scene.
bool isSceneBlock(const ecs::Registry& registry, ecs::Entity block);

// "block 5 is a scene, which a block set cannot hold", `id` as the host or
// the document names the block.
std::string sceneInBlockSetWords(std::uint64_t id);

// The refusal of the first scene among the blocks to be written, or none.
std::optional<std::string> sceneInBlockSet(const ecs::Registry& registry, const std::vector<ecs::Entity>& blocks);

}  // namespace qor::serialize
