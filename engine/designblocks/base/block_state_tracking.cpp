/*
 * Records on a block whether its resource or shader is loading, ready or failed, and sums that
 * state up for callers. The apply functions write PendingState, WaitingOnResource and ErrorState,
 * while the queries read them back over the list that blockWithRenderBlocks builds. A block holds
 * one ErrorState for both sources, so each ready branch clears just its own kind of error.
 * Host-set external states are read here but not written, and they come before the engine's
 * errors.
 */
#include "engine/designblocks/base/block_state_tracking.h"

#include <fmt/format.h>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/resources/resource.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

std::string_view blockErrorTypeName(BlockErrorType type) {
  switch (type) {
    case BlockErrorType::UNKNOWN:
      return "UNKNOWN";
    case BlockErrorType::FILE_FETCH_FAILED:
      return "FILE_FETCH_FAILED";
    case BlockErrorType::VIDEO_DECODING_UNSUPPORTED:
      return "VIDEO_DECODING_UNSUPPORTED";
    case BlockErrorType::AUDIO_DECODING_UNSUPPORTED:
      return "AUDIO_DECODING_UNSUPPORTED";
    case BlockErrorType::IMAGE_DECODING_UNSUPPORTED:
      return "IMAGE_DECODING_UNSUPPORTED";
    case BlockErrorType::SHADER_COMPILATION_FAILED:
      return "SHADER_COMPILATION_FAILED";
  }
  // Reached by a value that no case names, such as one cast from an integer.
  return "UNKNOWN";
}

namespace {

// A URI that no loader serves (an unsupported scheme, a resolver that gave
// no answer) is a file that could not be fetched, as is one that could not
// be read.
BlockErrorType kindOfResourceError(resource::ResourceError error) {
  // The cases are the numeric values of ResourceError, so renumbering that enum would change this
  // mapping without a compile error.
  switch (static_cast<std::int32_t>(error)) {
    case 3:
    case 7:
      return BlockErrorType::FILE_FETCH_FAILED;
    case 4:
      return BlockErrorType::IMAGE_DECODING_UNSUPPORTED;
    case 5:
      return BlockErrorType::VIDEO_DECODING_UNSUPPORTED;
    case 6:
      return BlockErrorType::AUDIO_DECODING_UNSUPPORTED;
    default:
      return BlockErrorType::UNKNOWN;
  }
}

// Replaces the whole record, so that the URI, origin and reason of an earlier failure do not
// linger beside the new kind.
void setError(ecs::Registry& registry, ecs::Entity block, ErrorState state) {
  if (registry.allOf<ErrorState>(block)) {
    registry.patch<ErrorState>(block, [&](ErrorState& e) { e = std::move(state); });
  } else {
    registry.emplace<ErrorState>(block, std::move(state));
  }
}

}  // namespace

// Safe to repeat for the same state, since each branch updates a component that is present and
// adds one that is not. The pending branch leaves an ErrorState in place, so a block can carry
// both until the load ends. WaitingOnResource is written while pending and is not removed by the
// other branches.
void BlockStateOps::applyResourceState(entities::SceneEntitiesService& entities, ecs::Entity block,
                                       const resource::Resource& resource, const std::string& uri,
                                       BlockErrorType errorType, const std::string& origin) {
  ecs::Registry& registry = entities.registry;
  switch (resource.state) {
    case resource::ResourceState::Pending: {
      const PendingState pending{static_cast<std::uint32_t>(resource.completed),
                                 static_cast<std::uint32_t>(resource.total), resource.progressFlag};
      if (registry.allOf<PendingState>(block)) {
        registry.patch<PendingState>(block, [&](PendingState& p) { p = pending; });
      } else {
        registry.emplace<PendingState>(block, pending);
      }
      if (registry.allOf<WaitingOnResource>(block)) {
        registry.patch<WaitingOnResource>(block, [&](WaitingOnResource& w) { w.uri = uri; });
      } else {
        registry.emplace<WaitingOnResource>(block, WaitingOnResource{uri});
      }
      return;
    }
    case resource::ResourceState::Ready: {
      registry.remove<PendingState>(block);
      const auto* error = std::as_const(registry).tryGet<ErrorState>(block);
      // A shader's error outlives a loaded resource, because only a successful compilation shows
      // that it is over.
      if (error && error->type != BlockErrorType::SHADER_COMPILATION_FAILED) registry.remove<ErrorState>(block);
      return;
    }
    case resource::ResourceState::Failed: {
      // The caller's kind wins over the derived one: with error value 4, UNKNOWN records
      // IMAGE_DECODING_UNSUPPORTED, while AUDIO_DECODING_UNSUPPORTED is recorded as passed.
      const BlockErrorType kind = errorType != BlockErrorType::UNKNOWN ? errorType : kindOfResourceError(resource.error);
      registry.remove<PendingState>(block);
      setError(registry, block, ErrorState{kind, uri, origin, resource.failure});
      return;
    }
  }
  utils::abortWithMessage("Unhandled resource state.");
}

void BlockStateOps::applyShaderCompilation(entities::SceneEntitiesService& entities, ecs::Entity block,
                                           const std::string& shaderKey, ShaderCompilation state) {
  ecs::Registry& registry = entities.registry;
  switch (state) {
    case ShaderCompilation::Compiling:
      // Unlike the resource path, this keeps components that are already there, so compiling does
      // not reset the progress of a running load or replace the URI it waits on.
      registry.getOrEmplace<PendingState>(block);
      registry.getOrEmplace<WaitingOnResource>(block, WaitingOnResource{shaderKey});
      return;
    case ShaderCompilation::Ready: {
      const auto* error = std::as_const(registry).tryGet<ErrorState>(block);
      if (error && error->type == BlockErrorType::SHADER_COMPILATION_FAILED) registry.remove<ErrorState>(block);
      registry.remove<PendingState>(block);
      return;
    }
    case ShaderCompilation::Failed:
      if (registry.allOf<ErrorState>(block)) {
        // Takes the place of a resource failure on the same block; from then on a resource
        // becoming ready no longer clears the error.
        registry.replace<ErrorState>(block, ErrorState{BlockErrorType::SHADER_COMPILATION_FAILED, {}});
      } else {
        registry.emplace<ErrorState>(block, ErrorState{BlockErrorType::SHADER_COMPILATION_FAILED, {}});
      }
      registry.remove<PendingState>(block);
      return;
  }
}

void BlockStateOps::dropFailureOfOtherResource(entities::SceneEntitiesService& entities, ecs::Entity block,
                                               const std::string& uri) {
  ecs::Registry& registry = entities.registry;
  const auto* error = std::as_const(registry).tryGet<ErrorState>(block);
  if (error == nullptr || error->type == BlockErrorType::SHADER_COMPILATION_FAILED) return;
  // With a failure recorded for a.png, a call with b.png removes it and a call with a.png keeps
  // it, so the same failed resource is not cleared by asking again.
  if (error->uri.empty() || error->uri == uri) return;
  registry.remove<ErrorState>(block);
}

BlockErrorType soundFileErrorKind(resource::ResourceError error) {
  switch (error) {
    case resource::ResourceError::ImageDecodingFailed:
    case resource::ResourceError::VideoDecodingFailed:
    case resource::ResourceError::AudioDecodingFailed:
      return BlockErrorType::AUDIO_DECODING_UNSUPPORTED;
    default:
      return BlockErrorType::FILE_FETCH_FAILED;
  }
}

std::string collectBlockErrorReasons(const entities::SceneEntitiesService& entities, const ecs::Entity& block) {
  const ecs::Registry& registry = entities.registry;
  // A host's error hides the engine's, including its reason and URI: just the name of the kind is
  // returned.
  if (const auto* external = std::as_const(registry).tryGet<ExternalErrorState>(block)) {
    return std::string(blockErrorTypeName(external->type));
  }
  if (const auto* error = std::as_const(registry).tryGet<ErrorState>(block)) {
    // Why comes before the URI, which may be long enough to be cut where
    // a message echoes it.
    std::string text(blockErrorTypeName(error->type));
    if (!error->reason.empty()) text += ": " + error->reason;
    // With all parts set the text reads like "FILE_FETCH_FAILED: timed out (a.png, fill)". An
    // origin without a URI is left out.
    if (!error->uri.empty() && !error->origin.empty()) {
      text += fmt::format(" ({}, {})", error->uri, error->origin);
    } else if (!error->uri.empty()) {
      text += fmt::format(" ({})", error->uri);
    }
    return text;
  }
  return "UNKNOWN";
}

namespace DesignBlockUtils {

// The order matters to callers that stop at the first match, such as getBlockError: an error on
// the block comes before one on its fill, and that before one on its shape.
std::vector<ecs::Entity> blockWithRenderBlocks(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  std::vector<ecs::Entity> out;
  auto add = [&](ecs::Entity e) {
    if (registry.valid(e)) out.push_back(e);
  };
  add(block);
  // A dead block ends here with an empty list, before its components are looked up.
  if (!registry.valid(block)) return out;
  if (const auto* fill = std::as_const(registry).tryGet<Fill>(block)) add(fill->value);
  if (const auto* shape = std::as_const(registry).tryGet<DesignBlockShape>(block)) add(shape->value);
  if (const auto* effects = std::as_const(registry).tryGet<DesignBlockEffectsStack>(block)) {
    for (ecs::Entity effect : effects->effects) add(effect);
  }
  if (const auto* animations = std::as_const(registry).tryGet<animation::BlockAnimations>(block)) {
    add(animations->in);
    add(animations->loop);
    add(animations->out);
  }
  return out;
}

std::optional<BlockErrorType> getBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  for (ecs::Entity e : blockWithRenderBlocks(entities, block)) {
    if (const auto* external = std::as_const(registry).tryGet<ExternalErrorState>(e)) return external->type;
    if (const auto* error = std::as_const(registry).tryGet<ErrorState>(e)) return error->type;
  }
  return std::nullopt;
}

// Each pending state is one sample, so an entity with both a host's and an engine's state counts
// twice. A host progress of 0.5 and an engine load of 25 out of 100 give (0.5 + 0.25) / 2 = 0.375.
std::optional<float> getBlockPendingProgress(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  float sum = 0.0f;
  int samples = 0;
  for (ecs::Entity e : blockWithRenderBlocks(entities, block)) {
    if (const auto* external = std::as_const(registry).tryGet<ExternalPendingState>(e)) {
      sum += external->progress;
      ++samples;
    }
    if (const auto* pending = std::as_const(registry).tryGet<PendingState>(e)) {
      // An unknown total counts as no progress; dividing 0 by 0 would turn the whole mean into
      // NaN.
      sum += pending->total == 0 ? 0.0f
                                 : static_cast<float>(pending->completed) / static_cast<float>(pending->total);
      ++samples;
    }
  }
  if (samples == 0) return std::nullopt;
  return sum / static_cast<float>(samples);
}

std::vector<ecs::Entity> getSelectedBlocks(entities::SceneEntitiesService& entities) {
  std::vector<ecs::Entity> out;
  // Blocks come in the order of the view, which is not the order in which they were selected.
  entities.registry.view<DesignBlockType, selection::SelectedTag>(ecs::exclude<GeneratedDesignBlockTag>)
      .each([&](ecs::Entity e, DesignBlockType&) { out.push_back(e); });
  return out;
}

// Takes the first source that is wide enough, which relies on the set iterating by ascending
// width. With widths 400, 800 and 1600, a request for 500 gives 800 and one for 2000 falls through
// to 1600.
std::pair<std::string, std::uint32_t> pickSourceForWidth(const types::SourceSet& sources, std::uint32_t width) {
  for (const types::Source& source : sources) {
    if (source.width >= width) return {source.uri, source.width};
  }
  // An empty set has no last element to refer to, hence the precondition on the caller.
  const types::Source& widest = *sources.rbegin();
  return {widest.uri, widest.width};
}

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
