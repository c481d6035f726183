// The last part of the wired scene components: playback, timing, text
// editing, placeholders and animations.
#include "engine/runtime/component_event_wiring.h"

#include "engine/assets/asset_registry.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/runtime/wired_components.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"

namespace qor::runtime {

// Called last by wireSceneComponentEvents, after the props types, the block part and the state
// part. It hands its arguments on unchanged, and the connections belong to the LifeTime given by
// the caller.
void wirePlaybackComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                                 events::EventDispatcherService& dispatchers) {
  // No component stands in more than one of the three lists, so look through the other two before
  // adding a name here. Related types can be apart: TextEditingState is wired here,
  // SelectedTextEditingStyle in the state part. A type added to the list needs its header among
  // the includes above, since the template names it directly.
  WiredComponents<
      designblocks::IsPlayingTag, designblocks::PlaybackTime, designblocks::ExcludedInCurrentPlaybackFrameTag,
      designblocks::PlaybackControl, designblocks::Trim, designblocks::TimeOffset, designblocks::Duration,
      designblocks::SoloPlaybackTag, text::TextEditingState, designblocks::TextRunProps, designblocks::IsPlaceholderTag,
      designblocks::PlaceholderBehavior, designblocks::PlaceholderControls, designblocks::DesignBlockMetadata,
      animation::BlockAnimations, animation::AnimationEasing, animation::TextAnimationProps>::connect(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
