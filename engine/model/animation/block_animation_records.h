// The animations of a block: its animation render blocks, their marks, the
// text animation props and the overrides animations write each frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/types/color.h"

namespace qor::animation {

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
extern template class qor::ecs::Storage<qor::animation::BlockAnimations>;
extern template class qor::ecs::Storage<qor::animation::TextAnimationProps>;
extern template class qor::ecs::Storage<qor::animation::AnimationOverrides>;
