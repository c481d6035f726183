// The easing and text-animation settings of an animation block, served by
// the keys "animationEasing", "textAnimationWritingStyle" and
// "textAnimationOverlap". Each accessor takes the animation block's own id
// and checks, in order: a valid block, an animation block, the component.
#pragma once

#include "api/qor.h"

namespace qor::animation {
enum class AnimationEasing : std::uint8_t;
enum class TextAnimationWritingStyle : std::uint8_t;
}  // namespace qor::animation

namespace qor {

QORResult<animation::AnimationEasing> getAnimationEasing(QOR& qor, Block block);
QORResult<void> setAnimationEasing(QOR& qor, Block block, animation::AnimationEasing easing);
QORResult<animation::TextAnimationWritingStyle> getTextAnimationWritingStyle(QOR& qor, Block block);
QORResult<void> setTextAnimationWritingStyle(QOR& qor, Block block, animation::TextAnimationWritingStyle style);
QORResult<float> getTextAnimationOverlap(QOR& qor, Block block);
// Any finite overlap is stored as given; NaN and infinities are refused
// with "BLOCK.VALUE_NOT_FINITE", as the writes by key refuse them.
QORResult<void> setTextAnimationOverlap(QOR& qor, Block block, float overlap);

}  // namespace qor
