// The first part of the wired scene components: block geometry and appearance.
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

// Runs after the reflected props types have been wired and before the state part;
// wireSceneComponentEvents keeps that order.
void wireBlockComponentEvents(utils::LifeTime& lifetime, entities::SceneEntitiesService& scene,
                              events::EventDispatcherService& dispatchers) {
  // Unlike the props types, which are found through reflection, these components are named by
  // hand. A new one has to be added to one of the three lists, and its place there sets when it is
  // wired.
  WiredComponents<
      designblocks::CommonDesignBlockProps, layout::Position, layout::Size, designblocks::DesignBlockFrame,
      scene::EulerRotation, scene::Scale, types::Crop, types::Opacity, types::BlendMode, types::FillColor,
      types::GradientBase, designblocks::Fill, designblocks::DesignBlockShape, types::BackgroundColor, types::Stroke,
      types::DropShadow>::connect(lifetime, scene, dispatchers);
}

}  // namespace qor::runtime
