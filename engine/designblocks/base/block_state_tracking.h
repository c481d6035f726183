// The loading and error state of blocks: setting it from a resource's load
// state and from a shader's compilation state, the reason text of a failed
// block, and the summaries over a block with its render blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/types/value_types.h"

namespace qor::resource {
struct Resource;
enum class ResourceError : std::int32_t;
}

namespace qor::designblocks {

// What the shader library answers for a runtime shader.
enum class ShaderCompilation : std::uint8_t { Compiling = 0, Failed = 1, Ready = 2 };

// The state operations; they keep no state of their own.
struct BlockStateOps {
  // Sets the block's PendingState, WaitingOnResource and ErrorState from the
  // resource's load state. `errorType` UNKNOWN derives the kind from the
  // resource; any other kind is recorded as given, and a failure records
  // `origin` (what chose the resource) with it. A resource that becomes
  // ready removes every error but a shader's.
  static void applyResourceState(entities::SceneEntitiesService& entities, ecs::Entity block,
                                 const resource::Resource& resource, const std::string& uri,
                                 BlockErrorType errorType, const std::string& origin = {});

  // Sets the block's state from the shader library's answer: an empty
  // optional while compiling, a null effect when compilation failed.
  template <typename EffectPtr>
  static void applyShaderState(entities::SceneEntitiesService& entities, ecs::Entity block,
                               const std::string& shaderKey, const std::optional<EffectPtr>& effect) {
    const ShaderCompilation state = !effect.has_value()  ? ShaderCompilation::Compiling
                                    : static_cast<bool>(*effect) ? ShaderCompilation::Ready
                                                                 : ShaderCompilation::Failed;
    applyShaderCompilation(entities, block, shaderKey, state);
  }
  static void applyShaderCompilation(entities::SceneEntitiesService& entities, ecs::Entity block,
                                     const std::string& shaderKey, ShaderCompilation state);

  // A failure belongs to the resource it was for: removes the block's
  // ErrorState when it names a resource other than `uri` (the one the block
  // shows now), so that the block loads that one. A shader's error and one
  // naming no resource stay.
  static void dropFailureOfOtherResource(entities::SceneEntitiesService& entities, ecs::Entity block,
                                         const std::string& uri);
};

// The kind of error the file of a sound (an audio block's) gives its block
// when it fails with `error`: a file that came but does not decode is a
// sound that does not decode, whatever its type made of it (an M4A is an
// MP4 file too); any other failure is a failed fetch.
BlockErrorType soundFileErrorKind(resource::ResourceError error);

// The reason text of one block's error: the kind's name, with " (<uri>)"
// for an ErrorState naming a resource (" (<uri>, <origin>)" when it tells
// what chose the resource); "UNKNOWN" without any error state.
std::string collectBlockErrorReasons(const entities::SceneEntitiesService& entities, const ecs::Entity& block);

namespace DesignBlockUtils {

// The block followed by its live render blocks: fill, shape, effects in
// order, then the in, loop and out animations.
std::vector<ecs::Entity> blockWithRenderBlocks(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The first error kind met on the block and its render blocks (an external
// error before the engine's own on each), or nothing.
std::optional<BlockErrorType> getBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The mean progress of every pending state on the block and its render
// blocks, or nothing when none is pending.
std::optional<float> getBlockPendingProgress(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The selected design blocks that were not generated.
std::vector<ecs::Entity> getSelectedBlocks(entities::SceneEntitiesService& entities);

// The source with the smallest width not below `width`, else the widest.
// The set must not be empty.
std::pair<std::string, std::uint32_t> pickSourceForWidth(const types::SourceSet& sources, std::uint32_t width);

// The name for a copy of `source`: its name with the next free " (n)"
// suffix, within `maxBytes` of UTF-8 (the end of the name cut for the
// suffix, or the name as it is where the suffix alone is longer); empty for
// a block without a name.
std::string makeDuplicateName(const entities::SceneEntitiesService& entities, ecs::Entity source,
                              std::size_t maxBytes);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
