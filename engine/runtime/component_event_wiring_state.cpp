// The second part of the wired scene components: block tags, the tree,
// selection and load state, effects.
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

void wireStateComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers) {
  WiredComponents<
      designblocks::OutOfPageTag, designblocks::DesignBlockTag, designblocks::GeneratedDesignBlockTag,
      designblocks::HiddenTag, text::SelectedTextEditingStyle, designblocks::DesignBlockScopes, scene::Children,
      scene::Parent, designblocks::DisableSelectionTag, selection::SelectedTag, designblocks::PendingState,
      designblocks::ErrorState, designblocks::ExternalPendingState, designblocks::ExternalErrorState,
      designblocks::ClippedTag, designblocks::DesignBlockEffectsStack, designblocks::Blur, designblocks::DisabledTag>::connect(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
