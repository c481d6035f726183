// The last part of the wired scene components: playback, timing, text
// editing, placeholders and animations.
#include "engine/runtime/component_event_wiring.h"

#include "engine/shells/components_designblocks.h"
#include "engine/shells/components_editor.h"
#include "engine/shells/components_scene.h"
#include "engine/shells/components_text.h"
#include "engine/shells/components_types.h"
#include "engine/shells/events_components.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/value_types.h"
#include "engine/runtime/wired_components.h"

namespace qor::runtime {

void wirePlaybackComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                                 events::EventDispatcherService& dispatchers) {
  WiredComponents<
      designblocks::IsPlayingTag, designblocks::PlaybackTime, designblocks::ExcludedInCurrentPlaybackFrameTag,
      designblocks::PlaybackControl, designblocks::Trim, designblocks::TimeOffset, designblocks::Duration,
      designblocks::SoloPlaybackTag, text::TextEditingState, designblocks::TextRunProps, designblocks::IsPlaceholderTag,
      designblocks::PlaceholderBehavior, designblocks::PlaceholderControls, designblocks::DesignBlockMetadata,
      animation::BlockAnimations, animation::AnimationEasing, animation::TextAnimationProps>::connect(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
