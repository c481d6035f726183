/*
 * Describes the effect components to the reflection layer, giving each a string name, a base type
 * and, where it has published members, their limits. registerEffectReflection is the entry point
 * and runs the group functions one after another, which fixes the registration order. Numeric
 * members get a minimum, maximum, step and default through two small helpers, while colours and
 * texts are published without limits. The base tells the two kinds of effect apart:
 * BaseAlphaAffectingProps for those that may change alpha, BaseDesignBlockProps for the rest.
 */
#include "engine/designblocks/effect_reflection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/model/designblocks/effect_components.h"
#include "engine/reflection/component_registration.h"

namespace qor::designblocks {
namespace {

using reflection::ExtraAttributes;

// The four limits of a member, typed like the member: "min", "max", "step"
// and "default", in this order.
template <typename V>
ExtraAttributes range(V min, V max, V step, V defaultValue) {
  // All four values share one type V, so a call mixing 0 and 1.0f does not compile. Integer
  // members name std::int32_t explicitly to make the limits match the field. As an example,
  // unit(0.5f) ends here with 0, 1, 0.01 and 0.5.
  return reflection::limits<V>({{"min", min}, {"max", max}, {"step", step}, {"default", defaultValue}});
}

// The range most settings share, 0 to 1 in steps of 0.01.
ExtraAttributes unit(float defaultValue) { return range(0.0f, 1.0f, 0.01f, defaultValue); }

// Starts a registration and returns it by value, so that base and member calls can be chained onto
// it. The name is passed through unchanged and must be written in full, prefix included.
template <typename T>
reflection::MetaComponent<T> effect(std::string_view name) {
  return reflection::MetaComponent<T>(name);
}

void registerPixelEffects() {
  // One set of limits for both directions, so width and height of a pixel cannot drift apart:
  // whole numbers from 5 to 50, starting at 20.
  const ExtraAttributes pixelSize = range<std::int32_t>(5, 50, 1, 20);
  effect<Pixelize>("qor/designblocks/Pixelize")
      .base<BaseAlphaAffectingProps>()
      .member<&Pixelize::horizontalPixelSize>("horizontalPixelSize", pixelSize)
      .member<&Pixelize::verticalPixelSize>("verticalPixelSize", pixelSize);
  // Neither member can reach 0, since the minimum is 0.05 for the radius and 0.01 for the
  // segments. The segments start at their minimum.
  effect<RadialPixel>("qor/designblocks/RadialPixel")
      .base<BaseAlphaAffectingProps>()
      .member<&RadialPixel::radius>("radius", range(0.05f, 1.0f, 0.01f, 0.1f))
      .member<&RadialPixel::segments>("segments", range(0.01f, 1.0f, 0.01f, 0.01f));
  // The slices are a float field that moves in whole steps, 1, 2 and so on up to 10, so the limits
  // are floats too.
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
  // Both settings start in the middle of the shared 0 to 1 range.
  effect<Outliner>("qor/designblocks/Outliner")
      .base<BaseAlphaAffectingProps>()
      .member<&Outliner::amount>("amount", unit(0.5f))
      .member<&Outliner::passthrough>("passthrough", unit(0.5f));
  // The dot count is stepped by 1 but typed as float, like the slices of CrossCut; passing integer
  // literals would give limits of another type than the member.
  effect<DotPattern>("qor/designblocks/DotPattern")
      .base<BaseAlphaAffectingProps>()
      .member<&DotPattern::dots>("dots", range(1.0f, 80.0f, 1.0f, 30.0f))
      .member<&DotPattern::size>("size", unit(0.5f))
      .member<&DotPattern::blur>("blur", unit(0.3f));
  // Derives from BaseDesignBlockProps directly, which places it among the alpha-preserving effects
  // although its neighbours here are mostly of the other kind.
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
  // The angle uses the plain 0 to 1 range, whereas the angle of Shifter runs to 6.3. The two
  // members share a name but not a scale, so a value cannot be carried from one to the other.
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
  // An integer choice among four values, 0 to 3, with 1 as the default. The explicit type keeps
  // the limits in step with the integer field.
  effect<Mirror>("qor/designblocks/Mirror")
      .base<BaseAlphaAffectingProps>()
      .member<&Mirror::side>("side", range<std::int32_t>(0, 3, 1, 1));
  // The size has its own range up to 10 in steps of 0.1, while the amount and darkness stay within
  // 0 to 1.
  effect<Glow>("qor/designblocks/Glow")
      .base<BaseAlphaAffectingProps>()
      .member<&Glow::size>("size", range(0.0f, 10.0f, 0.1f, 4.0f))
      .member<&Glow::amount>("amount", unit(0.5f))
      .member<&Glow::darkness>("darkness", unit(0.3f));
  // The darkness starts at its maximum of 1, so from the default it can only be lowered.
  effect<Vignette>("qor/designblocks/Vignette")
      .base<BaseDesignBlockProps>()
      .member<&Vignette::offset>("offset", range(0.0f, 5.0f, 0.05f, 1.0f))
      .member<&Vignette::darkness>("darkness", unit(1.0f));
}

// Blurs interleaved with tilt-shift, extrude blur, sharpie and recolour.
void registerBlursAndRelatedEffects() {
  // The amount needs a finer step than the shared one. From 0 to 0.02 a step of 0.001 gives 20
  // increments, and the default 0.016 is the sixteenth; a step of 0.01 would leave only 0, 0.01
  // and 0.02.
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
  // The defaults put the two points at (0, 0.5) and (1, 0.5), a level line across the middle of
  // the 0 to 1 range. The radius moves in half steps up to 50, so it has 100 increments.
  effect<LinearBlur>("qor/designblocks/LinearBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&LinearBlur::blurRadius>("blurRadius", range(0.0f, 50.0f, 0.5f, 30.0f))
      .member<&LinearBlur::x1>("x1", unit(0.0f))
      .member<&LinearBlur::y1>("y1", unit(0.5f))
      .member<&LinearBlur::x2>("x2", unit(1.0f))
      .member<&LinearBlur::y2>("y2", unit(0.5f));
  // Starts with the same two points as LinearBlur, but its radius goes to 100 in whole steps.
  // Limits belong to the member of one effect, so equal names do not mean equal ranges.
  effect<MirroredBlur>("qor/designblocks/MirroredBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&MirroredBlur::blurRadius>("blurRadius", range(0.0f, 100.0f, 1.0f, 30.0f))
      .member<&MirroredBlur::gradientSize>("gradientSize", range(0.0f, 100.0f, 1.0f, 50.0f))
      .member<&MirroredBlur::size>("size", range(0.0f, 100.0f, 1.0f, 75.0f))
      .member<&MirroredBlur::x1>("x1", unit(0.0f))
      .member<&MirroredBlur::y1>("y1", unit(0.5f))
      .member<&MirroredBlur::x2>("x2", unit(1.0f))
      .member<&MirroredBlur::y2>("y2", unit(0.5f));
  // Has one point instead of two, starting in the middle at (0.5, 0.5). The three lengths share
  // the range 0 to 100 and differ only in their defaults.
  effect<RadialBlur>("qor/designblocks/RadialBlur")
      .base<BaseAlphaAffectingProps>()
      .member<&RadialBlur::blurRadius>("blurRadius", range(0.0f, 100.0f, 1.0f, 30.0f))
      .member<&RadialBlur::gradientRadius>("gradientRadius", range(0.0f, 100.0f, 1.0f, 50.0f))
      .member<&RadialBlur::radius>("radius", range(0.0f, 100.0f, 1.0f, 75.0f))
      .member<&RadialBlur::x>("x", unit(0.5f))
      .member<&RadialBlur::y>("y", unit(0.5f));
  // No data: no copy function, no members.
  effect<Sharpie>("qor/designblocks/Sharpie").base<BaseDesignBlockProps>();
  // The two colours are published without limits, as a range of numbers does not apply to them.
  // Only the three tolerances that follow carry one.
  effect<Recolor>("qor/designblocks/Recolor")
      .base<BaseAlphaAffectingProps>()
      .member<&Recolor::fromColor>("fromColor")
      .member<&Recolor::toColor>("toColor")
      .member<&Recolor::colorMatch>("colorMatch", unit(0.4f))
      .member<&Recolor::brightnessMatch>("brightnessMatch", unit(1.0f))
      .member<&Recolor::smoothness>("smoothness", unit(0.08f));
}

void registerColorEffects() {
  // The colour match and smoothness start at the same values as in Recolor, 0.4 and 0.08. They are
  // written out in both places, so a change to one does not reach the other.
  effect<GreenScreen>("qor/designblocks/GreenScreen")
      .base<BaseAlphaAffectingProps>()
      .member<&GreenScreen::fromColor>("fromColor")
      .member<&GreenScreen::colorMatch>("colorMatch", unit(0.4f))
      .member<&GreenScreen::smoothness>("smoothness", unit(0.08f))
      .member<&GreenScreen::spill>("spill", unit(0.0f));
  // Its fields are reached by its block only.
  effect<MaskColor>("qor/designblocks/MaskColor").base<BaseAlphaAffectingProps>();
  // The colours come before the intensity; the legacy asset text is left out.
  effect<DuoToneFilter>("qor/designblocks/DuoToneFilter")
      .base<BaseDesignBlockProps>()
      .member<&DuoToneFilter::lightColor>("lightColor")
      .member<&DuoToneFilter::darkColor>("darkColor")
      .member<&DuoToneFilter::intensity>("intensity", range(-1.0f, 1.0f, 0.01f, 0.0f));
  // Shared by the horizontal and vertical tile counts: whole numbers from 0 to 12, with 5 as the
  // default.
  const ExtraAttributes tiles = range<std::int32_t>(0, 12, 1, 5);
  // The filter id and the file URI have no limits; only the intensity and the tile counts do. The
  // intensity runs from 0 to 1, unlike that of DuoToneFilter, which may go down to -1.
  effect<LUTFilter>("qor/designblocks/LUTFilter")
      .base<BaseDesignBlockProps>()
      .member<&LUTFilter::filterId>("filterId")
      .member<&LUTFilter::lutFileURI>("lutFileURI")
      .member<&LUTFilter::intensity>("intensity", unit(1.0f))
      .member<&LUTFilter::horizontalTileCount>("horizontalTileCount", tiles)
      .member<&LUTFilter::verticalTileCount>("verticalTileCount", tiles);
}

// Registers 36 members, 12 adjustments and 8 colours in 3 groups, with the limits handed in by the
// caller. A change to `signedRange` therefore reaches all of them at once; a member that needs
// another range must get its own.
void registerAdjustments(const ExtraAttributes& signedRange) {
  effect<Adjustments>("qor/designblocks/Adjustments")
      .base<BaseDesignBlockProps>()
      .member<&Adjustments::brightness>("brightness", signedRange)
      .member<&Adjustments::saturation>("saturation", signedRange)
      .member<&Adjustments::exposure>("exposure", signedRange)
      .member<&Adjustments::contrast>("contrast", signedRange)
      .member<&Adjustments::gamma>("gamma", signedRange)
      .member<&Adjustments::shadows>("shadows", signedRange)
      .member<&Adjustments::highlights>("highlights", signedRange)
      .member<&Adjustments::whites>("whites", signedRange)
      .member<&Adjustments::blacks>("blacks", signedRange)
      .member<&Adjustments::clarity>("clarity", signedRange)
      .member<&Adjustments::temperature>("temperature", signedRange)
      .member<&Adjustments::sharpness>("sharpness", signedRange);
  using HSP = HSPSelectiveAdjustments;
  // In the brightness group yellow comes before orange.
  effect<HSP>("qor/designblocks/HSPSelectiveAdjustments")
      .base<BaseDesignBlockProps>()
      .member<&HSP::hueRed>("hueRed", signedRange)
      .member<&HSP::hueOrange>("hueOrange", signedRange)
      .member<&HSP::hueYellow>("hueYellow", signedRange)
      .member<&HSP::hueGreen>("hueGreen", signedRange)
      .member<&HSP::hueAqua>("hueAqua", signedRange)
      .member<&HSP::hueBlue>("hueBlue", signedRange)
      .member<&HSP::huePurple>("huePurple", signedRange)
      .member<&HSP::hueMagenta>("hueMagenta", signedRange)
      .member<&HSP::saturationRed>("saturationRed", signedRange)
      .member<&HSP::saturationOrange>("saturationOrange", signedRange)
      .member<&HSP::saturationYellow>("saturationYellow", signedRange)
      .member<&HSP::saturationGreen>("saturationGreen", signedRange)
      .member<&HSP::saturationAqua>("saturationAqua", signedRange)
      .member<&HSP::saturationBlue>("saturationBlue", signedRange)
      .member<&HSP::saturationPurple>("saturationPurple", signedRange)
      .member<&HSP::saturationMagenta>("saturationMagenta", signedRange)
      .member<&HSP::perceivedBrightnessRed>("perceivedBrightnessRed", signedRange)
      .member<&HSP::perceivedBrightnessYellow>("perceivedBrightnessYellow", signedRange)
      .member<&HSP::perceivedBrightnessOrange>("perceivedBrightnessOrange", signedRange)
      .member<&HSP::perceivedBrightnessGreen>("perceivedBrightnessGreen", signedRange)
      .member<&HSP::perceivedBrightnessAqua>("perceivedBrightnessAqua", signedRange)
      .member<&HSP::perceivedBrightnessBlue>("perceivedBrightnessBlue", signedRange)
      .member<&HSP::perceivedBrightnessPurple>("perceivedBrightnessPurple", signedRange)
      .member<&HSP::perceivedBrightnessMagenta>("perceivedBrightnessMagenta", signedRange);
}

}  // namespace

// Creates the shared limits first, since registerAdjustments takes them by reference. They run
// from -1 to 1 in steps of 0.01, with the default 0 halfway between the ends.
void registerEffectReflection() {
  // Shared by every member of the two adjustment components.
  const ExtraAttributes signedRange = range(-1.0f, 1.0f, 0.01f, 0.0f);
  registerPixelEffects();
  registerShaderEffects();
  registerBlursAndRelatedEffects();
  registerColorEffects();
  registerAdjustments(signedRange);
}

}  // namespace qor::designblocks
