// Reflection records of the pixel-stream fill and the in and out animation
// props with their direction enumerations.
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/value_types.h"

namespace qor::mainmodule::reflection_detail {

using designblocks::BaseDesignBlockProps;

// Each direction enumeration follows the first props component using it.
void registerInAndOutAnimationProps() {
  using namespace qor::designblocks;
  // The image pointer is left out.
  component<PixelStreamFill>("qor/designblocks/PixelStreamFill")
      .base<BaseDesignBlockProps>()
      .member<&PixelStreamFill::orientation>("orientation");
  // The helper claims the name first, and the chain then adds the base and the members. A record
  // copied for a new animation therefore needs its own name as well as its own type: reusing this
  // name for another type ends the process.
  component<SlideAnimation>("qor/designblocks/SlideAnimation")
      .base<BaseDesignBlockProps>()
      .member<&SlideAnimation::direction>("direction")
      .member<&SlideAnimation::fade>("fade");
  // The string beside each member pointer is the name the member is registered under. The two are
  // paired by hand, so renaming the field in the struct leaves the registered name as it was.
  component<PanAnimation>("qor/designblocks/PanAnimation")
      .base<BaseDesignBlockProps>()
      .member<&PanAnimation::direction>("direction")
      .member<&PanAnimation::distance>("distance")
      .member<&PanAnimation::fade>("fade");
  component<BlurAnimation>("qor/designblocks/BlurAnimation")
      .base<BaseDesignBlockProps>()
      .member<&BlurAnimation::intensity>("intensity")
      .member<&BlurAnimation::fade>("fade");
  component<GrowAnimation>("qor/designblocks/GrowAnimation")
      .base<BaseDesignBlockProps>()
      .member<&GrowAnimation::direction>("direction")
      .member<&GrowAnimation::scaleFactor>("scaleFactor");
  // Horizontal and Vertical are registered before All, which is 0.
  enumeration<GrowAnimationDirection>("qor/designblocks/GrowAnimationDirection")
      .value<GrowAnimationDirection::Horizontal>("Horizontal")
      .value<GrowAnimationDirection::Vertical>("Vertical")
      .value<GrowAnimationDirection::All>("All")
      .value<GrowAnimationDirection::TopLeft>("TopLeft")
      .value<GrowAnimationDirection::TopRight>("TopRight")
      .value<GrowAnimationDirection::BottomLeft>("BottomLeft")
      .value<GrowAnimationDirection::BottomRight>("BottomRight");
  // Belongs to this group and not to registerLoopAndTextAnimationProps, so reflectionNames() gives
  // it ahead of the names first registered there.
  component<ScaleLoopAnimation>("qor/designblocks/ScaleLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&ScaleLoopAnimation::direction>("direction")
      .member<&ScaleLoopAnimation::startScale>("startScale")
      .member<&ScaleLoopAnimation::endScale>("endScale")
      .member<&ScaleLoopAnimation::startDelay>("startDelay")
      .member<&ScaleLoopAnimation::holdDuration>("holdDuration")
      .member<&ScaleLoopAnimation::easingDuration>("easingDuration");
  component<ZoomAnimation>("qor/designblocks/ZoomAnimation")
      .base<BaseDesignBlockProps>()
      .member<&ZoomAnimation::fade>("fade");
  // Adds no member of its own; the chain ends with the base.
  component<PopAnimation>("qor/designblocks/PopAnimation").base<BaseDesignBlockProps>();
  component<WipeAnimation>("qor/designblocks/WipeAnimation")
      .base<BaseDesignBlockProps>()
      .member<&WipeAnimation::direction>("direction");
  // The helper claims only the type name, not the labels of the values. That is why Up, Right,
  // Down and Left can return under two more enumerations below without a clash.
  enumeration<WipeAnimationDirection>("qor/designblocks/WipeAnimationDirection")
      .value<WipeAnimationDirection::Up>("Up")
      .value<WipeAnimationDirection::Right>("Right")
      .value<WipeAnimationDirection::Down>("Down")
      .value<WipeAnimationDirection::Left>("Left");
  component<BaselineAnimation>("qor/designblocks/BaselineAnimation")
      .base<BaseDesignBlockProps>()
      .member<&BaselineAnimation::direction>("direction");
  // Has the same four labels as WipeAnimationDirection but is a distinct C++ type, so the earlier
  // record does not cover it.
  enumeration<BaselineAnimationDirection>("qor/designblocks/BaselineAnimationDirection")
      .value<BaselineAnimationDirection::Up>("Up")
      .value<BaselineAnimationDirection::Right>("Right")
      .value<BaselineAnimationDirection::Down>("Down")
      .value<BaselineAnimationDirection::Left>("Left");
  // The member is called scale here and scaleFactor in GrowAnimation, so code that looks members
  // up by name must use the spelling of the type at hand.
  component<CropZoomAnimation>("qor/designblocks/CropZoomAnimation")
      .base<BaseDesignBlockProps>()
      .member<&CropZoomAnimation::scale>("scale")
      .member<&CropZoomAnimation::fade>("fade");
  // Names such as intensity and fade recur across these records; each time they are registered
  // anew through a pointer into the type itself, so adding one to a record leaves the others
  // unchanged.
  component<SpinAnimation>("qor/designblocks/SpinAnimation")
      .base<BaseDesignBlockProps>()
      .member<&SpinAnimation::direction>("direction")
      .member<&SpinAnimation::intensity>("intensity")
      .member<&SpinAnimation::fade>("fade");
  // The template argument supplies the enumerator and the string its label, so a swapped pair
  // would still compile and put each direction under the wrong label.
  enumeration<SpinAnimationDirection>("qor/designblocks/SpinAnimationDirection")
      .value<SpinAnimationDirection::Clockwise>("Clockwise")
      .value<SpinAnimationDirection::CounterClockwise>("CounterClockwise");
  // fade comes before zoomIntensity; the crop-scale flag is left out.
  component<KenBurnsAnimation>("qor/designblocks/KenBurnsAnimation")
      .base<BaseDesignBlockProps>()
      .member<&KenBurnsAnimation::direction>("direction")
      .member<&KenBurnsAnimation::travelDistanceRatio>("travelDistanceRatio")
      .member<&KenBurnsAnimation::fade>("fade")
      .member<&KenBurnsAnimation::zoomIntensity>("zoomIntensity");
  // The last of the eighteen names this function claims, for thirteen components and five
  // enumerations. A second run claims the same eighteen, and the list of names does not grow.
  enumeration<KenBurnsAnimationDirection>("qor/designblocks/KenBurnsAnimationDirection")
      .value<KenBurnsAnimationDirection::Up>("Up")
      .value<KenBurnsAnimationDirection::Right>("Right")
      .value<KenBurnsAnimationDirection::Down>("Down")
      .value<KenBurnsAnimationDirection::Left>("Left");
}

}  // namespace qor::mainmodule::reflection_detail
