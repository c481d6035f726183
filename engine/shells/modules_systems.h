// Engine modules of areas that are not built yet. Each is added in its place
// of the engine's module order, and its initialize registers nothing until
// its area is built:
// - AssetsModule: the asset sources area (asset registry and sources);
// - ResourceModule: the resources, URIs and fetching area (the resource
//   registry and its loaders);
// - DesignBlocksModule: the design-block registration area (the reflection
//   data of the design-block components and the remaining block types);
// - LayoutModule: the layout area (the layout service).
#pragma once

#include "engine/core/module_registry.h"
#include "engine/shells/shell.h"

namespace qor::assets {

class AssetsModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::assets

namespace qor::resource {

class ResourceModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::resource

namespace qor::designblocks {

class DesignBlocksModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::designblocks

namespace qor::layout {

class LayoutModule final : public core::IModule, public shells::Shell {
 public:
  void initialize(core::ServiceRegistry& /*services*/) override {}
};

}  // namespace qor::layout
