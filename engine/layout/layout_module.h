// The engine module of the layout: registers the flexbox layout service and
// the reflection of the layout value types and components.
#pragma once

#include "engine/core/module_registry.h"

namespace qor::layout {

class LayoutModule final : public core::IModule {
 public:
  void initialize(core::ServiceRegistry& services) override;
};

// The reflection of LayoutValue, LayoutUnit, PositionType, Position and
// Size (shared by every engine of the process; registering again updates
// the entries in place).
void registerLayoutReflection();

}  // namespace qor::layout
