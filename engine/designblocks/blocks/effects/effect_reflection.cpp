/*
 * Binds the effect components to their reflected names, bases, members and limits. Each chained
 * statement starts from the effect helper, which makes the MetaComponent for one type, and then
 * adds the base and the members in the order written. The anonymous functions hold the pixel and
 * shader effects, and registerEffectReflection runs them before the groups defined in other units.
 * Order matters throughout, because it is the registration order the header promises.
 */
#include "engine/designblocks/blocks/effects/effect_reflection.h"

#include <cstdint>

#include "engine/designblocks/blocks/effects/effect_reflection_parts.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/model/designblocks/effect_components.h"
#include "engine/reflection/component_registration.h"

namespace qor::designblocks {

using member_limits::range;
using member_limits::unit;
using reflection::ExtraAttributes;

namespace {

using effect_reflection_detail::effect;

// A member's name string is given apart from its pointer, so renaming the C++ field leaves the
// reflected name as it was.
void registerPixelEffects() {
  // The four numbers are minimum, maximum, step and default: 5 to 50 in steps of 1, starting at
  // 20. Both directions share them, and std::int32_t keeps the limits in the members' own type.
  const ExtraAttributes pixelSize = range<std::int32_t>(5, 50, 1, 20);
  effect<Pixelize>("qor/designblocks/Pixelize")
      .base<BaseAlphaAffectingProps>()
      .member<&Pixelize::horizontalPixelSize>("horizontalPixelSize", pixelSize)
      .member<&Pixelize::verticalPixelSize>("verticalPixelSize", pixelSize);
  effect<RadialPixel>("qor/designblocks/RadialPixel")
      .base<BaseAlphaAffectingProps>()
      .member<&RadialPixel::radius>("radius", range(0.05f, 1.0f, 0.01f, 0.1f))
      .member<&RadialPixel::segments>("segments", range(0.01f, 1.0f, 0.01f, 0.01f));
  // The slices limits move in whole steps but are written as floats, since limits are typed like
  // their member.
  effect<CrossCut>("qor/designblocks/CrossCut")
      .base<BaseAlphaAffectingProps>()
      .member<&CrossCut::slices>("slices", range(1.0f, 10.0f, 1.0f, 5.0f))
      .member<&CrossCut::offset>("offset", unit(0.07f))
      .member<&CrossCut::speedV>("speedV", unit(0.5f))
      .member<&CrossCut::time>("time", unit(1.0f));
}

// Alpha-affecting and alpha-preserving shader effects, interleaved in their
// registration order.
void registerShaderEffects() {
  // `speed` is left out.
  effect<Liquid>("qor/designblocks/Liquid")
      .base<BaseAlphaAffectingProps>()
      .member<&Liquid::amount>("amount", unit(0.06f))
      .member<&Liquid::scale>("scale", unit(0.62f))
      .member<&Liquid::time>("time", unit(0.5f));
  effect<Outliner>("qor/designblocks/Outliner")
      .base<BaseAlphaAffectingProps>()
      .member<&Outliner::amount>("amount", unit(0.5f))
      .member<&Outliner::passthrough>("passthrough", unit(0.5f));
  effect<DotPattern>("qor/designblocks/DotPattern")
      .base<BaseAlphaAffectingProps>()
      .member<&DotPattern::dots>("dots", range(1.0f, 80.0f, 1.0f, 30.0f))
      .member<&DotPattern::size>("size", unit(0.5f))
      .member<&DotPattern::blur>("blur", unit(0.3f));
  // Posterize, HalfTone and Vignette take BaseDesignBlockProps here; the other effects of this
  // function take BaseAlphaAffectingProps.
  effect<Posterize>("qor/designblocks/Posterize")
      .base<BaseDesignBlockProps>()
      .member<&Posterize::levels>("levels", range(1.0f, 15.0f, 1.0f, 3.0f));
  // `time` is left out.
  effect<TvGlitch>("qor/designblocks/TvGlitch")
      .base<BaseAlphaAffectingProps>()
      .member<&TvGlitch::distortion>("distortion", range(0.0f, 10.0f, 0.1f, 3.0f))
      .member<&TvGlitch::distortion2>("distortion2", range(0.0f, 5.0f, 0.05f, 1.0f))
      .member<&TvGlitch::speed>("speed", range(0.0f, 5.0f, 0.05f, 2.0f))
      .member<&TvGlitch::rollSpeed>("rollSpeed", range(0.0f, 3.0f, 0.1f, 1.0f));
  effect<HalfTone>("qor/designblocks/HalfTone")
      .base<BaseDesignBlockProps>()
      .member<&HalfTone::angle>("angle", unit(0.0f))
      .member<&HalfTone::scale>("scale", unit(0.5f));
  effect<Linocut>("qor/designblocks/Linocut")
      .base<BaseAlphaAffectingProps>()
      .member<&Linocut::scale>("scale", unit(0.5f));
  effect<Shifter>("qor/designblocks/Shifter")
      .base<BaseAlphaAffectingProps>()
      .member<&Shifter::amount>("amount", unit(0.05f))
      .member<&Shifter::angle>("angle", range(0.0f, 6.3f, 0.1f, 0.3f));
  // The limits admit four whole values, 0 to 3, with 1 as the default.
  effect<Mirror>("qor/designblocks/Mirror")
      .base<BaseAlphaAffectingProps>()
      .member<&Mirror::side>("side", range<std::int32_t>(0, 3, 1, 1));
  effect<Glow>("qor/designblocks/Glow")
      .base<BaseAlphaAffectingProps>()
      .member<&Glow::size>("size", range(0.0f, 10.0f, 0.1f, 4.0f))
      .member<&Glow::amount>("amount", unit(0.5f))
      .member<&Glow::darkness>("darkness", unit(0.3f));
  effect<Vignette>("qor/designblocks/Vignette")
      .base<BaseDesignBlockProps>()
      .member<&Vignette::offset>("offset", range(0.0f, 5.0f, 0.05f, 1.0f))
      .member<&Vignette::darkness>("darkness", unit(1.0f));
}

}  // namespace

// The five calls must keep this order to match the list in the header. A new effect therefore
// belongs at its place in the sequence, not just in a fitting group.
void registerEffectReflection() {
  registerPixelEffects();
  registerShaderEffects();
  effect_reflection_detail::registerBlursAndRelatedEffects();
  effect_reflection_detail::registerColorEffects();
  // Shared by every member of the two adjustment components.
  effect_reflection_detail::registerAdjustments(range(-1.0f, 1.0f, 0.01f, 0.0f));
}

}  // namespace qor::designblocks
