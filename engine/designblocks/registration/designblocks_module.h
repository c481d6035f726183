// The design-blocks module: at engine start-up, after the main engine
// module, it adds the design-block state service and registers the
// design-block types of its keys, the reflection
// data of the design-block and editor components, and the command
// "qor/scene/changeLayout".
#pragma once

#include <string_view>

#include "engine/commands/command.h"
#include "engine/core/core_fwd.h"
#include "engine/core/module_registry.h"

namespace qor::designblocks {

class DesignBlocksModule final : public core::IModule {
 public:
  static constexpr std::string_view kKey = "//velmar.qor.designblocks";
  void initialize(core::ServiceRegistry& services) override;
};

// The reflection data of the module's component types, in the module's
// fixed order.
void registerDesignBlocksReflection();

inline constexpr const char* kChangeLayoutCommand = "qor/scene/changeLayout";

// Registers "qor/scene/changeLayout" with its argument types (scene block,
// scene layout, spacing, spacing in screen space) and no result.
void registerChangeLayoutCommand(core::ServiceRegistry& services);

// The body of "qor/scene/changeLayout": arguments scene (Entity), layout
// (types::SceneLayout), spacing (float), spacing in screen space (bool).
// From the free layout to a stacked one the scene's pages move into a new,
// unselectable stack; between stacked layouts the stacks of the scene take
// the new axis and spacing; in both cases, and from free to free, the scene
// then stores the new layout and the answer is an empty value. From a
// stacked layout to the free one it answers
// BLOCK.AUTO_TO_FREE_LAYOUT_UNSUPPORTED and changes nothing.
void changeLayout(core::ServiceRegistry& services, const commands::Arguments& arguments,
                  commands::CallbackFn callback);

}  // namespace qor::designblocks
