/*
 * Sets up the layout for an engine: two services handed over to that engine's registry, and state
 * shared by the whole process. The services are added on every initialize call, the reflection is
 * registered once, and the crop hook is set again to the same function.
 */
#include "engine/layout/layout_module.h"

#include <memory>
#include <mutex>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/layout/flexbox_layout_service.h"
#include "engine/layout/set_block_frame.h"
#include "engine/layout/transform_change_tracker.h"
#include "engine/model/layout/layout_components.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::layout {

void registerLayoutReflection() {
  reflection::MetaRecord<LayoutValue>("qor/layout/LayoutValue")
      .member<&LayoutValue::unit>("unit")
      .member<&LayoutValue::value>("value");
  // Each name is bound to its enumerator, so the order need not follow the numbers: Percent, 2,
  // stands before DesignUnit, 1.
  reflection::MetaEnum<LayoutUnit>("qor/layout/LayoutUnit")
      .value<LayoutUnit::Undefined>("Undefined")
      .value<LayoutUnit::Percent>("Percent")
      .value<LayoutUnit::DesignUnit>("DesignUnit")
      .value<LayoutUnit::Auto>("Auto");
  reflection::MetaEnum<PositionType>("qor/layout/PositionType")
      .value<PositionType::Absolute>("Absolute")
      .value<PositionType::Relative>("Relative");
  reflection::MetaComponent<Position>("qor/layout/Position")
      .member<&Position::left>("left")
      .member<&Position::top>("top")
      .member<&Position::right>("right")
      .member<&Position::bottom>("bottom")
      .member<&Position::type>("type");
  reflection::MetaComponent<Size>("qor/layout/Size")
      .member<&Size::width>("width")
      .member<&Size::height>("height");
}

void LayoutModule::initialize(core::ServiceRegistry& services) {
  services.add(std::make_unique<FlexboxLayoutService>());
  // LayoutTransformsSystem looks this up on each update and recomputes every block when it is not
  // registered.
  services.add(std::make_unique<TransformChangeTracker>());
  // The reflection records belong to the process, and registering them
  // again changes nothing: its first engine registers them.
  static std::once_flag reflectionRegistered;
  // Engines starting on other threads wait here until the registration is through; if it throws,
  // the next call tries again.
  std::call_once(reflectionRegistered, registerLayoutReflection);
  // A plain function: nothing of this engine is held by it.
  setPageChildrenFollowCrop(&editor::pageChildrenFollowCrop);
}

}  // namespace qor::layout
