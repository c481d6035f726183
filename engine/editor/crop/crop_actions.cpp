#include "engine/editor/crop/crop_actions.h"

#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/modes/per_block_action.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/block_crop.h"

namespace qor::editor {

namespace {

// Switches to its edit mode, ignoring the arguments, and answers "null".
class EditModeCallable final : public core::IActionCallable {
 public:
  EditModeCallable(core::ServiceRegistry& services, std::string mode) : services_(services), mode_(std::move(mode)) {}
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    setEditMode(services_.get<entities::MainEntitiesService>().registry,
                services_.get<entities::SceneEntitiesService>().registry, mode_);
    if (callback) callback("null", std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
  std::string mode_;
};

// The minimum scale ratio of "crop.fillFrame": 0 unless the arguments are
// an object with the member (a boolean counts as 0 or 1; other types raise
// the JSON library's type error).
float minScaleRatio(const nlohmann::json& arguments) {
  return arguments.is_object() ? arguments.value("minScaleRatio", 0.0f) : 0.0f;
}

}  // namespace

void registerCropActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registerPerBlockAction(registry, services, "crop.reset", [&services](ecs::Entity block, const nlohmann::json&) {
    return operations::resetCrop(services, block).hasValue();
  });
  registerPerBlockAction(
      registry, services, "crop.fillFrame",
      [&services](ecs::Entity block, const nlohmann::json& arguments) {
        return operations::adjustCropToFillFrame(services, block, minScaleRatio(arguments)).hasValue();
      },
      builtInActionSchema("crop.fillFrame"));
  registry.registerAction("editmode.exit", std::make_shared<EditModeCallable>(services, kTransformEditModeId));
  registry.registerAction("crop.enter", std::make_shared<EditModeCallable>(services, kCropEditModeId));
}

}  // namespace qor::editor
