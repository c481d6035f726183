// Engine modules of areas that are not built yet. Each is added in its place
// of the engine's module order, and its initialize registers nothing until
// its area is built:
// - AssetsModule: the asset sources area (asset registry and sources).
// The design-blocks module is built (designblocks_module.h); it is included
// here so the engine's module list finds it where it always has.
#pragma once

#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/designblocks_module.h"
#include "engine/layout/layout_module.h"
#include "engine/shells/shell.h"

namespace qor::assets {

class AssetsModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::assets

