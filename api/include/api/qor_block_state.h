// The state a host reports for a block whose content it provides: ready,
// failed with an error type, or still loading with a progress.
#pragma once

#include <cstdint>
#include <variant>

namespace qor {

struct BlockStateReady {
  bool operator==(const BlockStateReady&) const = default;
};

// The host's error types; the engine stores them in its own numbering.
enum class BlockStateErrorType : std::uint8_t {
  AudioDecoding = 0,
  ImageDecoding = 1,
  FileFetch = 2,
  Unknown = 3,
  VideoDecoding = 4,
};

struct BlockStateError {
  BlockStateErrorType type = BlockStateErrorType::Unknown;
  bool operator==(const BlockStateError&) const = default;
};

// Progress from 0 to 1.
struct BlockStatePending {
  float progress = 0.0f;
  bool operator==(const BlockStatePending&) const = default;
};

// The alternative index is the state's index: Ready 0, Error 1, Pending 2.
using BlockState = std::variant<BlockStateReady, BlockStateError, BlockStatePending>;

}  // namespace qor
