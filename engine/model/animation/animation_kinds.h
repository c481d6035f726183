// The easings of animations, the units text animations split into, and the
// roles of animations.
#pragma once

#include <cstdint>

#include "engine/ecs/storage.h"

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

}  // namespace qor::animation

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::animation::AnimationEasing>;
