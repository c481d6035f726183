// The engine module, the last module the engine initialises: it registers
// the camera command records for reflection and the engine-level commands
// "dravik/clampCameraAndRender", "dravik/text/getAllColorsUsedInTextElement",
// "dravik/clampCamera", "dravik/zoomToBlock", "dravik/getVersionInfo" and
// "dravik/getCapabilitiesInfo".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/commands/command.h"
#include "engine/core/module_registry.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/types/color.h"

namespace qor::editor {

// One run of a text: the colour it carries, if any, and its range in the
// text's stored string.
struct TextRunColor {
  std::optional<types::Color> color;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

// The colours used in a text element: the colour of every coloured run, in
// run order; then, unless there are runs and the coloured ones cover the
// whole text (`textSize` bytes), the solid fill colour when the fill is
// enabled and solid, else the default colour.
std::vector<types::Color> collectTextElementColors(const std::vector<TextRunColor>& runs, std::size_t textSize,
                                                   const std::optional<types::Color>& solidFillColor);

}  // namespace qor::editor

namespace qor::engine_module {

// Registers the three camera command records for reflection (again for
// each engine: a second registration replaces the entries).
void registerReflection();

// The bodies of the engine module's own commands.
void clampCameraAndRenderCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                 commands::CallbackFn callback);
void getAllColorsUsedInTextElementCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                          commands::CallbackFn callback);
void getVersionInfoCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                           commands::CallbackFn callback);
void getCapabilitiesInfoCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                commands::CallbackFn callback);

}  // namespace qor::engine_module

class EngineModule : public qor::core::IModule {
 public:
  // Registers the reflection records, then adds the six commands, in this
  // order, to the engine's command registry (created when there is none).
  void initialize(qor::core::ServiceRegistry& services) override;
};
