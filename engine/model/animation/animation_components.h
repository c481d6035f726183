// Animation enumerations and the props components of the in, out, loop and
// text animation blocks (the baseline, block swipe text, blur, crop zoom,
// blur loop and breathing loop props live in
// engine/model/designblocks/media_effect_animation_props.h; the easings and
// the text animation units in engine/model/animation/animation_kinds.h).
// Angles are in radians, durations in seconds.
#pragma once

#include <cstdint>

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/types/color.h"

namespace qor::designblocks {

// Shared by GrowAnimation and ScaleLoopAnimation, so a value added or renumbered here affects
// both.
enum class GrowAnimationDirection : std::uint8_t {
  All = 0,
  Horizontal = 1,
  Vertical = 2,
  TopLeft = 3,
  TopRight = 4,
  BottomLeft = 5,
  BottomRight = 6,
};
// Numbered clockwise from Up, as are the Ken Burns and jump loop directions below; the three are
// separate types, so using one for another needs a cast.
enum class WipeAnimationDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };
enum class SpinAnimationDirection : std::uint8_t { Clockwise = 0, CounterClockwise = 1 };
enum class KenBurnsAnimationDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };
enum class JumpLoopAnimationDirection : std::uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };
// Not interchangeable by number with animation::TextAnimationWritingStyle: Character is 0 here,
// which is Block there, and Word is 1 here, which is Line there.
enum class TypewriterTextAnimationWritingStyle : std::uint8_t { Character = 0, Word = 1 };
// Right is 0 but MergeTextAnimation starts at Left, so a zeroed value differs from the component's
// default.
enum class MergeTextAnimationDirection : std::uint8_t { Right = 0, Left = 1 };

// In and out animations.
struct SlideAnimation : BaseDesignBlockProps {
  float direction = 0.0f;
  bool fade = false;
  // The defaulted comparison takes in the base and each member, so a field added later is compared
  // without further work. Floats compare exactly: a tiny rounding difference makes two components
  // unequal, and one holding a NaN differs even from its own copy.
  bool operator==(const SlideAnimation&) const = default;
};
struct PanAnimation : BaseDesignBlockProps {
  float direction = 0.0f;
  float distance = 0.1f;
  // The default of fade depends on the type: on for pan, zoom, spin and spread, off for slide and
  // Ken Burns.
  bool fade = true;
  bool operator==(const PanAnimation&) const = default;
};
struct GrowAnimation : BaseDesignBlockProps {
  GrowAnimationDirection direction = GrowAnimationDirection::All;
  float scaleFactor = 0.0f;
  bool operator==(const GrowAnimation&) const = default;
};
struct ZoomAnimation : BaseDesignBlockProps {
  bool fade = true;
  bool operator==(const ZoomAnimation&) const = default;
};
// Adds no fields, yet has to be a type of its own because storages are chosen by component type;
// an alias of the base would share the base's storage.
struct PopAnimation : BaseDesignBlockProps {};
struct WipeAnimation : BaseDesignBlockProps {
  WipeAnimationDirection direction = WipeAnimationDirection::Right;
  bool operator==(const WipeAnimation&) const = default;
};
struct SpinAnimation : BaseDesignBlockProps {
  SpinAnimationDirection direction = SpinAnimationDirection::Clockwise;
  float intensity = 1.0f;
  bool fade = true;
  bool operator==(const SpinAnimation&) const = default;
};
struct KenBurnsAnimation : BaseDesignBlockProps {
  KenBurnsAnimationDirection direction = KenBurnsAnimationDirection::Right;
  float travelDistanceRatio = 1.0f;
  float zoomIntensity = 0.5f;
  bool fade = false;
  // Still takes part in the comparison below: two components that differ in this flag alone are
  // unequal, though no reflected property shows why.
  bool cropScaleSet = false;  // not reflected
  bool operator==(const KenBurnsAnimation&) const = default;
};

// Loop animations.
struct ScaleLoopAnimation : BaseDesignBlockProps {
  GrowAnimationDirection direction = GrowAnimationDirection::All;
  float startScale = 1.0f;
  float endScale = 0.5f;
  double startDelay = 1.0;
  double holdDuration = 1.0;
  // The times are doubles while the scales are floats. A time that passed through a float no
  // longer equals its default: 0.6f widens to about 0.60000002, not 0.6.
  double easingDuration = 0.6;
  bool operator==(const ScaleLoopAnimation&) const = default;
};
struct SpinLoopAnimation : BaseDesignBlockProps {
  SpinAnimationDirection direction = SpinAnimationDirection::Clockwise;
  bool operator==(const SpinLoopAnimation&) const = default;
};
struct FadeLoopAnimation : BaseDesignBlockProps {};
struct PulsatingLoopAnimation : BaseDesignBlockProps {
  // Starts at 0, unlike the other intensities here (0.5 for jump, spread and merge, 1 for spin and
  // sway), so a reset has to take the value from a default-constructed component of the same type.
  float intensity = 0.0f;
  bool operator==(const PulsatingLoopAnimation&) const = default;
};
struct JumpLoopAnimation : BaseDesignBlockProps {
  float intensity = 0.5f;
  JumpLoopAnimationDirection direction = JumpLoopAnimationDirection::Up;
  bool operator==(const JumpLoopAnimation&) const = default;
};
struct SqueezeLoopAnimation : BaseDesignBlockProps {};
struct SwayLoopAnimation : BaseDesignBlockProps {
  float intensity = 1.0f;
  bool operator==(const SwayLoopAnimation&) const = default;
};

// Text animations.
struct TypewriterTextAnimation : BaseDesignBlockProps {
  TypewriterTextAnimationWritingStyle writingStyle = TypewriterTextAnimationWritingStyle::Character;
  bool operator==(const TypewriterTextAnimation&) const = default;
};
struct SpreadTextAnimation : BaseDesignBlockProps {
  float intensity = 0.5f;
  bool fade = true;
  bool operator==(const SpreadTextAnimation&) const = default;
};
struct MergeTextAnimation : BaseDesignBlockProps {
  MergeTextAnimationDirection direction = MergeTextAnimationDirection::Left;
  float intensity = 0.5f;
  bool operator==(const MergeTextAnimation&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::ScaleLoopAnimation>;
// Each line stops the including units from instantiating that storage's non-inline members, so it
// needs a matching definition in component_storages.cpp; a line without one fails at link time
// with undefined symbols. The list stands outside qor::designblocks because an explicit
// instantiation has to be written in a namespace that encloses the template's own.
extern template class qor::ecs::Storage<qor::designblocks::KenBurnsAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::PanAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::SlideAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::SpinAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::SpreadTextAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::JumpLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::MergeTextAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::GrowAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::PulsatingLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::SwayLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::TypewriterTextAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::SpinLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::WipeAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::ZoomAnimation>;
// Components without fields of their own are listed as well, since each is a distinct Storage
// instantiation.
extern template class qor::ecs::Storage<qor::designblocks::SqueezeLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::FadeLoopAnimation>;
extern template class qor::ecs::Storage<qor::designblocks::PopAnimation>;
