// The parts of registerEffectReflection (effect_reflection.h), each compiled
// in its own unit; only those units include this header.
#pragma once

#include <string_view>

#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::designblocks::effect_reflection_detail {

// The registration of the effect component `T` under its type name `name`,
// which every part begins its effects with.
template <typename T>
reflection::MetaComponent<T> effect(std::string_view name) {
  return reflection::MetaComponent<T>(name);
}

// TiltShift, UniformBlur, ExtrudeBlur, LinearBlur, MirroredBlur, RadialBlur,
// Sharpie, Recolor.
void registerBlursAndRelatedEffects();
// GreenScreen, MaskColor, DuoToneFilter, LUTFilter.
void registerColorEffects();
// Adjustments and HSPSelectiveAdjustments, every member with `signedRange`.
void registerAdjustments(const reflection::ExtraAttributes& signedRange);

}  // namespace qor::designblocks::effect_reflection_detail
