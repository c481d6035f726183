/*
 * Describes the colour effects and the slider-based adjustments to the reflection layer. Each type
 * is registered with its base, followed by its members in a chosen order and, for numbers, their
 * limits. The first function builds its own limits, while the second applies one range handed in
 * by the caller to every member it registers. Saving is separate: the document forms keep their
 * own key lists, so a new field has to be added in both places.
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

// The order of the members is set by hand and need not match the saved form. DuoToneFilter, for
// instance, lists its colours before the intensity here, while its document has the intensity
// before the colours.
void registerColorEffects() {
  // Spill exists only here and not on Recolor, although both effects run the same shader; Recolor
  // sends a constant 0 for it.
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
  // Both tile counts share these limits. The type is spelled out because the counts are integers,
  // unlike the float members around them. The lower bound is 0, so a count of zero is within the
  // limits.
  const ExtraAttributes tiles = range<std::int32_t>(0, 12, 1, 5);
  effect<LUTFilter>("qor/designblocks/LUTFilter")
      .base<BaseDesignBlockProps>()
      .member<&LUTFilter::filterId>("filterId")
      .member<&LUTFilter::lutFileURI>("lutFileURI")
      .member<&LUTFilter::intensity>("intensity", unit(1.0f))
      .member<&LUTFilter::horizontalTileCount>("horizontalTileCount", tiles)
      .member<&LUTFilter::verticalTileCount>("verticalTileCount", tiles);
}

// The range comes in as a parameter, so the 12 adjustments and the 24 selective ones (eight
// colours each for hue, saturation and perceived brightness) stay alike. Changing what the caller
// passes changes all 36 sliders at once.
void registerAdjustments(const ExtraAttributes& signedRange) {
  // The order is the same as in kAdjustmentsFields, the table behind the saved form, which makes
  // it easy to compare the two when adding a slider.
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

}  // namespace effect_reflection_detail
}  // namespace qor::designblocks
