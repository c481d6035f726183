// The components every block of a scene carries, and the references between
// design blocks and their render blocks. Block types add their own props
// components; the records of areas built later (text, media, animation)
// stay with those areas.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/gfx/gfx_fwd.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"
#include "engine/types/scopes.h"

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

// On a generated block: the block it belongs to (its generator, or for the
// render blocks of a generated block that block, or the owner of a
// generated render block).
struct GeneratorRelationship {
  ecs::Entity generator = ecs::nullEntity;
  bool operator==(const GeneratorRelationship&) const = default;
};
// The blocks generated for a block during its last per-frame update, in the
// order of generation.
struct GeneratedBlocks {
  std::vector<ecs::Entity> value;
  bool operator==(const GeneratedBlocks&) const = default;
};
// The originating block: a block that was not generated names itself.
struct RootElement {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const RootElement&) const = default;
};

// The kinds of render blocks; each render block type adds one of them.
struct FillBlockTag {};
struct ShapeBlockTag {};
struct EffectBlockTag {};
struct BlurBlockTag {};
struct AnimationBlockTag {};

// The outline that a block's shape last built for it, with what it was
// built from. Cleared: key "", size (-1, -1), count 0, parameters 0, no path.
struct CachedShapePath {
  std::string key;
  glm::vec2 size{-1.0f, -1.0f};
  std::int32_t count = 0;
  std::array<float, 4> parameters{0.0f, 0.0f, 0.0f, 0.0f};
  // In the box (0, 0) to (width, height); never changed once shared.
  std::shared_ptr<const gfx::Path> path;
  bool operator==(const CachedShapePath&) const = default;
};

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
// The block's own scope flags, legacy flags and record version.
struct DesignBlockScopes : types::Scopes {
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
// Texts the host and the engine attach to a block, by key.
struct DesignBlockMetadata {
  std::map<std::string, std::string> value;
  bool operator==(const DesignBlockMetadata&) const = default;
};
// Marks a block whose shape is a line and that shows the line's look.
struct LineOriginMarker {};
// Whether the block's fill and stroke overprint in print output.
struct OverprintProps {
  bool fill = false;
  bool stroke = false;
  bool operator==(const OverprintProps&) const = default;
};
// Moving, rotating or resizing the block does the same to its siblings that
// sync the interaction.
struct SyncPositionInteractionWithSiblingsTag {};
struct SyncRotationInteractionWithSiblingsTag {};
struct SyncSizeInteractionWithSiblingsTag {};

// Playback of time-based blocks; times in seconds.
struct IsPlayingTag {};
// Playback of the block has just started: its first frame adds no time.
struct BeganPlaybackTag {};
struct SoloPlaybackTag {};
struct ExcludedInCurrentPlaybackFrameTag {};
struct PlaybackTime {
  double value = 0.0;
  bool operator==(const PlaybackTime&) const = default;
};
// A timed block's current time on its own timeline, in seconds.
struct LocalPlaybackTime {
  double value = 0.0;
  bool operator==(const LocalPlaybackTime&) const = default;
};
struct PlaybackControl {
  bool muted = false;
  bool looping = false;
  float volume = 1.0f;
  float speed = 1.0f;
  bool operator==(const PlaybackControl&) const = default;
};
// Fractions of the medium's duration: a new block plays all of it.
struct Trim {
  double offset = 0.0;
  double length = 1.0;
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

// One style run of a text block over the bytes [runStart, runEnd) of its
// text; absent values take the block's own.
struct TextRunProps {
  std::optional<types::Color> color;
  std::optional<std::string> font;
  std::string typeface;
  std::string externalReference;
  std::optional<float> fontSize;  // points
  text::TextCase textCase = text::TextCase::Normal;
  std::uint8_t textDecorationLine = 0;  // underline 1, strikethrough 2, overline 4
  std::uint8_t textDecorationStyle = 0;
  std::optional<types::Color> textDecorationUnderlineColor;
  float textDecorationThickness = 1.0f;
  float textDecorationUnderlineOffset = 0.0f;
  bool textDecorationSkipInk = true;
  float kerning = 0.0f;  // in units of the run's font size
  std::int32_t runStart = 0;
  std::int32_t runEnd = 0;
  bool operator==(const TextRunProps&) const = default;
};

}  // namespace qor::designblocks

namespace qor::animation {

enum class AnimationEasing : std::uint8_t {
  Linear = 0,
  EaseIn = 1,
  EaseOut = 2,
  EaseInOut = 3,
  EaseInQuart = 4,
  EaseOutQuart = 5,
  EaseInOutQuart = 6,
  EaseInQuint = 7,
  EaseOutQuint = 8,
  EaseInOutQuint = 9,
  EaseInBack = 10,
  EaseOutBack = 11,
  EaseInOutBack = 12,
  EaseInSpring = 13,
  EaseOutSpring = 14,
  EaseInOutSpring = 15,
};

// The unit into which a text animation splits its text; Block animates the
// text as a whole.
enum class TextAnimationWritingStyle : std::uint8_t { Block = 0, Line = 1, Word = 2, Character = 3 };

// The role of an animation on its block.
enum class AnimationKind : std::uint8_t { In = 0, Out = 1, Loop = 2 };

// The animation render blocks of a design block (null when absent).
struct BlockAnimations {
  ecs::Entity in = ecs::nullEntity;
  ecs::Entity loop = ecs::nullEntity;
  ecs::Entity out = ecs::nullEntity;
  bool operator==(const BlockAnimations&) const = default;
};

// Mark animation blocks: in or out animations, loop animations, and
// animations made for text.
struct InOutAnimationTag {};
struct LoopAnimationTag {};
struct TextAnimationTag {};

// How an animation made for text splits and overlaps the text.
struct TextAnimationProps {
  TextAnimationWritingStyle writingStyle = TextAnimationWritingStyle::Block;
  float overlap = 0.0f;
  bool operator==(const TextAnimationProps&) const = default;
};

// The record of an animated text: the text renderer evaluates the
// animation unit by unit with these props.
struct TextAnimationOverride {
  TextAnimationProps props;
  ecs::Entity animation = ecs::nullEntity;
  AnimationKind kind = AnimationKind::In;
  // With Word: lines whose index parity differs from forwardLineParity
  // run their words in reverse order.
  bool alternateWordOrder = false;
  std::uint8_t forwardLineParity = 1;
  // The block-level evaluation the units start from.
  float time = 0.0f;
  float progress = 0.0f;
  AnimationEasing easing = AnimationEasing::Linear;
  bool operator==(const TextAnimationOverride&) const = default;
};

// A block swipe: the covered part as fractions of the block's visual bounds
// (x, y, width, height from their top left) and its colour.
struct BlockSwipeOverride {
  std::array<float, 4> rect{0.0f, 0.0f, 0.0f, 0.0f};
  bool useTextColor = false;
  types::Color color;
  bool operator==(const BlockSwipeOverride&) const = default;
};

// The overrides that the animations of a block write for the current frame;
// a member stays empty until an animation writes it.
struct AnimationOverrides {
  std::optional<float> positionX;
  std::optional<float> positionY;
  std::optional<float> scaleX;
  std::optional<float> scaleY;
  std::optional<float> rotation;
  std::optional<float> blur;  // 0 to 1
  std::optional<float> opacity;
  // x, y, width, height as fractions of the block's visual bounds.
  std::optional<std::array<float, 4>> clipRect;
  std::optional<BlockSwipeOverride> blockSwipe;
  std::optional<TextAnimationOverride> textAnimation;
  bool operator==(const AnimationOverrides&) const = default;
};

}  // namespace qor::animation

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockFrame>;
extern template class qor::ecs::Storage<qor::designblocks::HiddenTag>;
extern template class qor::ecs::Storage<qor::designblocks::CommonDesignBlockProps>;
extern template class qor::ecs::Storage<qor::designblocks::PlaybackControl>;
extern template class qor::ecs::Storage<qor::designblocks::PageTag>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockKind>;
extern template class qor::ecs::Storage<qor::designblocks::GeneratedDesignBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockScopes>;
extern template class qor::ecs::Storage<qor::designblocks::PlaybackTime>;
extern template class qor::ecs::Storage<qor::designblocks::PageRef>;
extern template class qor::ecs::Storage<qor::designblocks::Duration>;
extern template class qor::ecs::Storage<qor::designblocks::TimeOffset>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockShape>;
extern template class qor::ecs::Storage<qor::designblocks::RenderBlockConnections>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockType>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::Trim>;
extern template class qor::ecs::Storage<qor::designblocks::PlaceholderBehavior>;
extern template class qor::ecs::Storage<qor::designblocks::PlaceholderControls>;
extern template class qor::ecs::Storage<qor::animation::BlockAnimations>;
extern template class qor::ecs::Storage<qor::designblocks::TransformLockedTag>;
extern template class qor::ecs::Storage<qor::designblocks::RenderBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::Blur>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockEffectsStack>;
extern template class qor::ecs::Storage<qor::designblocks::IsPlayingTag>;
extern template class qor::ecs::Storage<qor::animation::TextAnimationProps>;
extern template class qor::ecs::Storage<qor::designblocks::OverprintProps>;
extern template class qor::ecs::Storage<qor::animation::AnimationEasing>;
extern template class qor::ecs::Storage<qor::designblocks::UUID>;
extern template class qor::ecs::Storage<qor::designblocks::SoloPlaybackTag>;
extern template class qor::ecs::Storage<qor::designblocks::ExcludedInCurrentPlaybackFrameTag>;
extern template class qor::ecs::Storage<qor::designblocks::ClippedTag>;
extern template class qor::ecs::Storage<qor::designblocks::DisabledTag>;
extern template class qor::ecs::Storage<qor::animation::AnimationOverrides>;
extern template class qor::ecs::Storage<qor::designblocks::IsPlaceholderTag>;
extern template class qor::ecs::Storage<qor::designblocks::DesignBlockMetadata>;
extern template class qor::ecs::Storage<qor::designblocks::LineOriginMarker>;
extern template class qor::ecs::Storage<qor::designblocks::GeneratorRelationship>;
extern template class qor::ecs::Storage<qor::designblocks::CachedShapePath>;
extern template class qor::ecs::Storage<qor::designblocks::SyncRotationInteractionWithSiblingsTag>;
extern template class qor::ecs::Storage<qor::designblocks::SyncSizeInteractionWithSiblingsTag>;
extern template class qor::ecs::Storage<qor::designblocks::RootElement>;
extern template class qor::ecs::Storage<qor::designblocks::Fill>;
