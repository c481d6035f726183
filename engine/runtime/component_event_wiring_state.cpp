// The second part of the wired scene components: block tags, the tree,
// selection and load state, effects.
#include "engine/runtime/component_event_wiring.h"

#include "engine/assets/asset_registry.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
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

// The middle part of the chain: the block components are connected before it and the playback
// components after it. Nothing is returned, so the caller learns of no outcome, and the
// connections last as long as the LifeTime passed in.
void wireStateComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers) {
  // The order of the names is the wiring order, so moving one within the list, or to another part,
  // changes when it is connected relative to its neighbours. Parent and Children are separate
  // entries, as are the pending and error states and their external counterparts; leaving one of a
  // pair out would stop the wiring of that one alone.
  WiredComponents<
      designblocks::OutOfPageTag, designblocks::DesignBlockTag, designblocks::GeneratedDesignBlockTag,
      designblocks::HiddenTag, text::SelectedTextEditingStyle, designblocks::DesignBlockScopes, scene::Children,
      scene::Parent, designblocks::DisableSelectionTag, selection::SelectedTag, designblocks::PendingState,
      designblocks::ErrorState, designblocks::ExternalPendingState, designblocks::ExternalErrorState,
      designblocks::ClippedTag, designblocks::DesignBlockEffectsStack, designblocks::Blur, designblocks::DisabledTag>::connect(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
