// The components every block of a scene carries, and the references between
// design blocks and their render blocks. Block types add their own props
// components; the records of areas built later (text, media, animation)
// stay with those areas.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"

namespace qor::designblocks {

// The field-less base of every block props component.
struct BaseDesignBlockProps {
  bool operator==(const BaseDesignBlockProps&) const = default;
};

// Props base of the effects and blurs that change a block's alpha; its own
// first base is BaseDesignBlockProps.
struct BaseAlphaAffectingProps : BaseDesignBlockProps {};

// Marks fills, shapes, effects, blurs and animations: blocks that serve
// design blocks and are not part of the block tree.
struct RenderBlockTag {};

// A design block's kind text ("image", "sticker", ...), free for the host.
struct DesignBlockKind {
  std::string value;
  bool operator==(const DesignBlockKind&) const = default;
};

// The page a block belongs to; a page references itself.
struct PageRef {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const PageRef&) const = default;
};

// A block's laid-out frame: the top-left corner in the coordinates of its
// reference ancestor, and its width and height (third components 0).
struct DesignBlockFrame {
  glm::vec<3, float> origin{0.0f, 0.0f, 0.0f};
  glm::vec<3, float> dimensions{0.0f, 0.0f, 0.0f};
  bool operator==(const DesignBlockFrame&) const = default;
};

// The frame a block had before the layout system last replaced it.
struct PreviousDesignBlockFrame {
  glm::vec<3, float> origin{0.0f, 0.0f, 0.0f};
  glm::vec<3, float> dimensions{0.0f, 0.0f, 0.0f};
  bool operator==(const PreviousDesignBlockFrame&) const = default;
};

// Marks page blocks.
struct PageTag {};

// Marks a block whose content is clipped to its frame.
struct ClippedTag {};

// Progress of a block's pending resources.
struct PendingState {
  unsigned int completed = 0;
  unsigned int total = 0;
  bool operator==(const PendingState&) const = default;
};

// A block's fill: the switch and the fill's render block.
struct Fill {
  bool enabled = false;
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const Fill&) const = default;
};

// Marks every design block (not its render blocks).
struct DesignBlockTag {};
// Marks blocks the engine made for its own use; they are never reported.
struct GeneratedDesignBlockTag {};

// The key of a block's type, "//velmar.qor/<kind>".
struct DesignBlockType {
  std::string key;
  bool operator==(const DesignBlockType&) const = default;
};

// A block's UUID text.
struct UUID {
  std::string value;
  bool operator==(const UUID&) const = default;
};

// On a render block (fill, shape, effect, blur, animation): the design
// blocks it serves.
struct RenderBlockConnections {
  std::unordered_set<ecs::Entity> connections;
  bool operator==(const RenderBlockConnections&) const = default;
};

// Loading states of a block's resources.
struct ErrorState {
  std::string uri;
  std::uint32_t kind = 0;
  bool operator==(const ErrorState&) const = default;
};
struct ExternalErrorState {
  bool operator==(const ExternalErrorState&) const = default;
};
struct ExternalPendingState {
  bool operator==(const ExternalPendingState&) const = default;
};

struct HiddenTag {};
struct TransformLockedTag {};
struct DisabledTag {};
struct IsPlaceholderTag {};

// Properties every block has. A new block is exportable.
struct CommonDesignBlockProps {
  std::string name;
  bool exportable = true;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool operator==(const CommonDesignBlockProps&) const = default;
};
struct PlaceholderBehavior {
  bool enabled = false;
  bool operator==(const PlaceholderBehavior&) const = default;
};
struct PlaceholderControls {
  bool showOverlay = false;
  bool showButton = false;
  bool operator==(const PlaceholderControls&) const = default;
};
// The shape render block of a block.
struct DesignBlockShape {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const DesignBlockShape&) const = default;
};
struct DesignBlockScopes {
  bool operator==(const DesignBlockScopes&) const = default;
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
struct DesignBlockMetadata {
  bool operator==(const DesignBlockMetadata&) const = default;
};

// Playback of time-based blocks; times in seconds.
struct IsPlayingTag {};
struct SoloPlaybackTag {};
struct ExcludedInCurrentPlaybackFrameTag {};
struct PlaybackTime {
  double value = 0.0;
  bool operator==(const PlaybackTime&) const = default;
};
struct PlaybackControl {
  bool muted = false;
  bool looping = false;
  float volume = 1.0f;
  float speed = 1.0f;
  bool operator==(const PlaybackControl&) const = default;
};
struct Trim {
  double offset = 0.0;
  double length = 0.0;
  bool operator==(const Trim&) const = default;
};
struct TimeOffset {
  double value = 0.0;
  bool operator==(const TimeOffset&) const = default;
};
struct Duration {
  double value = 0.0;
  bool operator==(const Duration&) const = default;
};

// Paragraph and run properties of a text block.
struct TextRunProps {
  bool operator==(const TextRunProps&) const = default;
};

}  // namespace qor::designblocks
