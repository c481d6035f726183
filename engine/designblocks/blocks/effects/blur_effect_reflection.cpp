/*
 * Describes the props of the blurs and some neighbouring effects to the reflection layer. Each
 * statement names a type under "qor/designblocks/", gives its base and then chains its members,
 * with limits for the numeric ones. The limits are only attributes of the members: blurPlanOf
 * computes from whatever the props hold and does not consult them.
 */
#include "engine/designblocks/blocks/effects/effect_reflection_parts.h"

#include <cstdint>

#include "engine/model/designblocks/effect_components.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/reflection/component_registration.h"

namespace qor::designblocks {

using member_limits::range;
using member_limits::unit;
using reflection::ExtraAttributes;

namespace effect_reflection_detail {

// Blurs interleaved with tilt-shift, extrude blur, sharpie and recolour.
void registerBlursAndRelatedEffects() {
  // Each member ties a text name to a field pointer. Renaming the field breaks the build here, but
  // changing the text compiles silently and alters the name that reflection exposes.
  effect<TiltShift>("qor/designblocks/TiltShift")
      .base<BaseAlphaAffectingProps>()
      .member<&TiltShift::amount>("amount", range(0.0f, 0.02f, 0.001f, 0.016f))
      .member<&TiltShift::position>("position", unit(0.4f));
  effect<UniformBlur>("qor/designblocks/UniformBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&UniformBlur::intensity>("intensity", unit(0.5f));
  // `time` is left out.
  effect<ExtrudeBlur>("qor/designblocks/ExtrudeBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&ExtrudeBlur::amount>("amount", unit(0.2f));
  // The radius range ends at 50 here but at 100 for the mirrored and radial blurs. With the factor
  // 0.28 of blurPlanOf, that is a sigma of up to 14 against 28.
  effect<LinearBlur>("qor/designblocks/LinearBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&LinearBlur::blurRadius>("blurRadius", range(0.0f, 50.0f, 0.5f, 30.0f))
      .member<&LinearBlur::x1>("x1", unit(0.0f))
      .member<&LinearBlur::y1>("y1", unit(0.5f))
      .member<&LinearBlur::x2>("x2", unit(1.0f))
      .member<&LinearBlur::y2>("y2", unit(0.5f));
  // The member order differs from the document's: here gradientSize and size come before the
  // line's points, while serialize writes the line first, then size, then gradientSize. Neither
  // list can be derived from the other.
  effect<MirroredBlur>("qor/designblocks/MirroredBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&MirroredBlur::blurRadius>("blurRadius", range(0.0f, 100.0f, 1.0f, 30.0f))
      .member<&MirroredBlur::gradientSize>("gradientSize", range(0.0f, 100.0f, 1.0f, 50.0f))
      .member<&MirroredBlur::size>("size", range(0.0f, 100.0f, 1.0f, 75.0f))
      .member<&MirroredBlur::x1>("x1", unit(0.0f))
      .member<&MirroredBlur::y1>("y1", unit(0.5f))
      .member<&MirroredBlur::x2>("x2", unit(1.0f))
      .member<&MirroredBlur::y2>("y2", unit(0.5f));
  effect<RadialBlur>("qor/designblocks/RadialBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&RadialBlur::blurRadius>("blurRadius", range(0.0f, 100.0f, 1.0f, 30.0f))
      .member<&RadialBlur::gradientRadius>("gradientRadius", range(0.0f, 100.0f, 1.0f, 50.0f))
      .member<&RadialBlur::radius>("radius", range(0.0f, 100.0f, 1.0f, 75.0f))
      .member<&RadialBlur::x>("x", unit(0.5f))
      .member<&RadialBlur::y>("y", unit(0.5f));
  // No data: no copy function, no members.
  effect<Sharpie>("qor/designblocks/Sharpie").base<BaseDesignBlockProps>();
  // The two colours carry no limits; the three matching values do, and they reach the shader
  // unchanged.
  effect<Recolor>("qor/designblocks/Recolor")
      .base<BaseAlphaAffectingProps>()
      .member<&Recolor::fromColor>("fromColor")
      .member<&Recolor::toColor>("toColor")
      .member<&Recolor::colorMatch>("colorMatch", unit(0.4f))
      .member<&Recolor::brightnessMatch>("brightnessMatch", unit(1.0f))
      .member<&Recolor::smoothness>("smoothness", unit(0.08f));
}

}  // namespace effect_reflection_detail
}  // namespace qor::designblocks
