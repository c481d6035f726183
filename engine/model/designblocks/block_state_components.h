// The loading state of a block and of each of its render blocks: pending
// while a resource loads or a shader compiles, failed with an error kind
// when that fails. The external states are those the host sets through the
// API; the engine's own bookkeeping never touches them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ecs/storage.h"

namespace qor::designblocks {

enum class BlockErrorType : std::uint32_t {
  UNKNOWN = 0,
  FILE_FETCH_FAILED = 1,
  VIDEO_DECODING_UNSUPPORTED = 2,
  AUDIO_DECODING_UNSUPPORTED = 3,
  IMAGE_DECODING_UNSUPPORTED = 4,
  SHADER_COMPILATION_FAILED = 5,
};

// The name of an error kind as reason texts use it; "UNKNOWN" for a value
// outside the enumeration.
std::string_view blockErrorTypeName(BlockErrorType type);

// The block waits for a resource or a shader: `completed` of `total` units
// are done (both 0 for shaders).
struct PendingState {
  std::uint32_t completed = 0;
  std::uint32_t total = 0;
  // Copied from the resource's progress record; read nowhere else.
  bool progressFlag = false;
  bool operator==(const PendingState&) const = default;
};

// A pending state set by the host: progress in [0, 1].
struct ExternalPendingState {
  float progress = 0.0f;
  bool operator==(const ExternalPendingState&) const = default;
};

// The block failed; `uri` names the resource that failed (empty for none),
// `origin` what chose it when the block does not name it itself (such as
// `the font of the setting "defaultFontFileUri"`; empty otherwise), and
// `reason` why it failed (such as "HTTP status 404"; empty when unknown).
struct ErrorState {
  BlockErrorType type = BlockErrorType::UNKNOWN;
  std::string uri;
  std::string origin{};
  std::string reason{};
  bool operator==(const ErrorState&) const = default;
};

// An error state set by the host.
struct ExternalErrorState {
  BlockErrorType type = BlockErrorType::UNKNOWN;
  bool operator==(const ExternalErrorState&) const = default;
};

// The resource (or shader key) a pending block waits for.
struct WaitingOnResource {
  std::string uri;
  bool operator==(const WaitingOnResource&) const = default;
};

// The resource a block waited for has finished.
struct PendingDoneTag {};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::PendingState>;
extern template class qor::ecs::Storage<qor::designblocks::ErrorState>;
extern template class qor::ecs::Storage<qor::designblocks::ExternalPendingState>;
extern template class qor::ecs::Storage<qor::designblocks::PendingDoneTag>;
extern template class qor::ecs::Storage<qor::designblocks::ExternalErrorState>;
