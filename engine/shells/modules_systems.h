// Engine modules of areas that are not built yet. Each is added in its place
// of the engine's module order, and its initialize registers nothing until
// its area is built:
// - AssetsModule: the asset sources area (asset registry and sources);
// - DesignBlocksModule: the design-block registration area; it registers the
//   block types of the area that are built, while the block-state service,
//   the reflection data of the design-block components and the
//   "qor/scene/changeLayout" command are still owed;
#pragma once

#include "engine/core/module_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/block_type_registration.h"
#include "engine/designblocks/design_block.h"
#include "engine/layout/layout_module.h"
#include "engine/shells/shell.h"

namespace qor::assets {

class AssetsModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::assets

namespace qor::designblocks {

class DesignBlocksModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& services) override {
    registerDesignBlocksModuleBlockTypes(services.get<DesignBlocksRegistry>());
  }
};

}  // namespace qor::designblocks

