// Reflection records of the loop and text animation props with their
// enumerations, and the cut-out enumerations.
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
namespace {

using designblocks::BaseDesignBlockProps;

// Registers the loop animation props, then the text animation props, then two cut-out
// enumerations, each group in a helper called by registerLoopAndTextAnimationProps at the end.
// Every props component names BaseDesignBlockProps as its base, with or without members of its
// own, while the enumerations have no base. A new animation therefore needs its component with the
// base call, its members and, where it has a direction or style type, an enumeration record.
void registerLoopAnimationProps() {
  using namespace qor::designblocks;
  component<SpinLoopAnimation>("qor/designblocks/SpinLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&SpinLoopAnimation::direction>("direction");
  // The base call matters even without members: start-up finds the props records through it, so a
  // record lacking it would not be found that way.
  component<FadeLoopAnimation>("qor/designblocks/FadeLoopAnimation").base<BaseDesignBlockProps>();
  component<BlurLoopAnimation>("qor/designblocks/BlurLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&BlurLoopAnimation::intensity>("intensity");
  component<PulsatingLoopAnimation>("qor/designblocks/PulsatingLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&PulsatingLoopAnimation::intensity>("intensity");
  component<BreathingLoopAnimation>("qor/designblocks/BreathingLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&BreathingLoopAnimation::intensity>("intensity");
  // The only loop animation here with both an intensity and a direction; the spin above has a
  // direction alone.
  component<JumpLoopAnimation>("qor/designblocks/JumpLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&JumpLoopAnimation::intensity>("intensity")
      .member<&JumpLoopAnimation::direction>("direction");
  // Registered after JumpLoopAnimation, the reverse of the order kept in
  // registerTextAnimationProps. The values run clockwise from Up.
  enumeration<JumpLoopAnimationDirection>("qor/designblocks/JumpLoopAnimationDirection")
      .value<JumpLoopAnimationDirection::Up>("Up")
      .value<JumpLoopAnimationDirection::Right>("Right")
      .value<JumpLoopAnimationDirection::Down>("Down")
      .value<JumpLoopAnimationDirection::Left>("Left");
  // Like the fade, this animation exposes no setting of its own.
  component<SqueezeLoopAnimation>("qor/designblocks/SqueezeLoopAnimation").base<BaseDesignBlockProps>();
  component<SwayLoopAnimation>("qor/designblocks/SwayLoopAnimation")
      .base<BaseDesignBlockProps>()
      .member<&SwayLoopAnimation::intensity>("intensity");
}

// Each enumeration precedes the props component using it.
void registerTextAnimationProps() {
  using namespace qor::designblocks;
  // Two styles only. The separate TextAnimationWritingStyle, published under "qor/animation/",
  // also has Block and Line.
  enumeration<TypewriterTextAnimationWritingStyle>("qor/designblocks/TypewriterTextAnimationWritingStyle")
      .value<TypewriterTextAnimationWritingStyle::Character>("Character")
      .value<TypewriterTextAnimationWritingStyle::Word>("Word");
  component<TypewriterTextAnimation>("qor/designblocks/TypewriterTextAnimation")
      .base<BaseDesignBlockProps>()
      .member<&TypewriterTextAnimation::writingStyle>("writingStyle");
  // It has the same four names as JumpLoopAnimationDirection but is a distinct C++ type, so it
  // needs its own record, and a value added to one does not appear in the other.
  enumeration<BlockSwipeTextAnimationDirection>("qor/designblocks/BlockSwipeTextAnimationDirection")
      .value<BlockSwipeTextAnimationDirection::Up>("Up")
      .value<BlockSwipeTextAnimationDirection::Right>("Right")
      .value<BlockSwipeTextAnimationDirection::Down>("Down")
      .value<BlockSwipeTextAnimationDirection::Left>("Left");
  // useTextColor and blockColor are registered side by side with no link between them; the record
  // does not tell which one wins when both are set.
  component<BlockSwipeTextAnimation>("qor/designblocks/BlockSwipeTextAnimation")
      .base<BaseDesignBlockProps>()
      .member<&BlockSwipeTextAnimation::direction>("direction")
      .member<&BlockSwipeTextAnimation::useTextColor>("useTextColor")
      .member<&BlockSwipeTextAnimation::blockColor>("blockColor");
  component<SpreadTextAnimation>("qor/designblocks/SpreadTextAnimation")
      .base<BaseDesignBlockProps>()
      .member<&SpreadTextAnimation::intensity>("intensity")
      .member<&SpreadTextAnimation::fade>("fade");
  // Merging has a horizontal direction only, so Up and Down do not exist here as they do for the
  // block swipe.
  enumeration<MergeTextAnimationDirection>("qor/designblocks/MergeTextAnimationDirection")
      .value<MergeTextAnimationDirection::Right>("Right")
      .value<MergeTextAnimationDirection::Left>("Left");
  component<MergeTextAnimation>("qor/designblocks/MergeTextAnimation")
      .base<BaseDesignBlockProps>()
      .member<&MergeTextAnimation::direction>("direction")
      .member<&MergeTextAnimation::intensity>("intensity");
}

// These enumerations belong to qor::types, not to the props, and no component is registered with
// them.
void registerCutoutEnumerations() {
  using types::CutoutOperation;
  using types::CutoutType;
  enumeration<CutoutType>("qor/types/CutoutType").value<CutoutType::Solid>("Solid").value<CutoutType::Dashed>("Dashed");
  // The names match those of BooleanOperation, which is another type with its own record,
  // "qor/types/BooleanOperation".
  enumeration<CutoutOperation>("qor/types/CutoutOperation")
      .value<CutoutOperation::Difference>("Difference")
      .value<CutoutOperation::Intersection>("Intersection")
      .value<CutoutOperation::Union>("Union")
      .value<CutoutOperation::XOR>("XOR");
}

}  // namespace

// The single entry point of the three helpers above, which cannot be called from other files.
void registerLoopAndTextAnimationProps() {
  registerLoopAnimationProps();
  registerTextAnimationProps();
  registerCutoutEnumerations();
}

}  // namespace qor::mainmodule::reflection_detail
