// The parts of registerEffectReflection (effect_reflection.h), each compiled
// in its own unit; only those units include this header.
#pragma once

#include "engine/reflection/meta_registration.h"

namespace qor::designblocks::effect_reflection_detail {

// TiltShift, UniformBlur, ExtrudeBlur, LinearBlur, MirroredBlur, RadialBlur,
// Sharpie, Recolor.
void registerBlursAndRelatedEffects();
// GreenScreen, MaskColor, DuoToneFilter, LUTFilter.
void registerColorEffects();
// Adjustments and HSPSelectiveAdjustments, every member with `signedRange`.
void registerAdjustments(const reflection::ExtraAttributes& signedRange);

}  // namespace qor::designblocks::effect_reflection_detail
