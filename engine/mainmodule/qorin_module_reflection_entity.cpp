// Reflection records of the entity type, the commands without data, the
// transform, parent, pending-state and fill components and the editor
// enumerations.
#include "engine/commands/render_to_screen_command.h"
#include "engine/ecs/entity.h"
#include "engine/mainmodule/qorin_module_reflection.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"

namespace qor::mainmodule::reflection_detail {

// Publishes engine types to the reflection registry, one statement per type. A call to component
// or enumeration opens the record under a name string, and the calls chained to it add the fields
// or enumerators. The C++ symbol and its string are independent: renaming a field without updating
// its pointer here stops the build, while a changed string still compiles and changes the
// published name.
void registerEntityAndEditorRecords() {
  // The entity keeps all 32 bits of the number it is made from.
  enumeration<ecs::Entity>("qor/ecs/Entity");
  // The records of these three commands consist of a name alone. A field later added to one of
  // them stays out of its record until a member call is chained here.
  component<commands::RenderToScreenCommand>("qor/commands/RenderToScreenCommand");
  component<editor::UndoCommand>("qor/editor/UndoCommand");
  component<editor::RedoCommand>("qor/editor/RedoCommand");
  using editor::ZoomAutoFitAxis;
  // The enumerators are listed by hand, so a new axis has no name in this record until it gets a
  // value call of its own.
  enumeration<ZoomAutoFitAxis>("qor/editor/ZoomAutoFitAxis")
      .value<ZoomAutoFitAxis::Both>("Both")
      .value<ZoomAutoFitAxis::Horizontal>("Horizontal")
      .value<ZoomAutoFitAxis::Vertical>("Vertical");
  // The member pointer is a template argument and carries the field's type, so the type of value
  // is not spelled out here and follows the struct when it changes.
  component<scene::EulerRotation>("qor/scene/EulerRotation").member<&scene::EulerRotation::value>("value");
  component<scene::Scale>("qor/scene/Scale").member<&scene::Scale::value>("value");
  component<scene::Parent>("qor/scene/Parent").member<&scene::Parent::value>("value");
  using designblocks::PendingState;
  // The two members are registered independently; the record states no relation between completed
  // and total.
  component<PendingState>("qor/designblocks/PendingState")
      .member<&PendingState::completed>("completed")
      .member<&PendingState::total>("total");
  component<designblocks::ClippedTag>("qor/designblocks/ClippedTag");
  using designblocks::Fill;
  // This is the Fill of qor::designblocks. The scope groups have a Fill of their own, published as
  // "qor/types/Scopes/Fill" and "qor/types/GlobalScopes/Fill".
  component<Fill>("qor/designblocks/Fill").member<&Fill::enabled>("enabled").member<&Fill::value>("value");
  using editor::CursorType;
  enumeration<CursorType>("qor/editor/CursorType")
      .value<CursorType::Arrow>("Arrow")
      .value<CursorType::Move>("Move")
      .value<CursorType::MoveNotPermitted>("MoveNotPermitted")
      .value<CursorType::Resize>("Resize")
      .value<CursorType::Rotate>("Rotate")
      .value<CursorType::Text>("Text");
}

}  // namespace qor::mainmodule::reflection_detail
