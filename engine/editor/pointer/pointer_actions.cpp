/*
 * Editor actions with a fixed body each, wrapped so the action registry can run them by key. A run
 * calls the body with the services held since registration and hands its result text to the
 * callback. Text editing is a plain mode switch, while both group actions share one path that
 * first asks getGroupNavigationTarget for a block. That function is also open to other callers, so
 * they can test the same condition without running an action.
 */
#include "engine/editor/pointer/pointer_actions.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/selection/selection_request.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {

namespace {

constexpr const char* kTextEditMode = "qor/editMode/text";

// An action of this file: its body answers the result text.
class PointerActionCallable final : public core::IActionCallable {
 public:
  using Body = std::function<std::string(core::ServiceRegistry&)>;
  // The schema is looked up here by key, so the key must be the one the action is registered
  // under. The services are held by reference and must outlive the callable.
  PointerActionCallable(core::ServiceRegistry& services, const std::string& key, Body body)
      : services_(services), schema_(builtInActionSchema(key)), body_(std::move(body)) {}
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    // The body runs to its end before the callback is called, and the callback may be empty. The
    // arguments text is ignored.
    std::string result = body_(services_);
    if (callback) callback(std::move(result), std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
  std::optional<std::string> schema_;
  Body body_;
};

std::string textEdit(core::ServiceRegistry& services) {
  setEditMode(services.get<entities::MainEntitiesService>().registry,
              services.get<entities::SceneEntitiesService>().registry, kTextEditMode);
  // The result is JSON text, here for no value.
  return "null";
}

std::string navigateGroup(core::ServiceRegistry& services, bool enter) {
  // Without a target nothing is touched and the answer is "false". "true" says that the enter or
  // exit call was made, not that the selection changed.
  const std::optional<ecs::Entity> block = getGroupNavigationTarget(services);
  if (!block) return "false";
  auto& scene = services.get<entities::SceneEntitiesService>();
  if (enter) {
    designblocks::DesignBlockActions::enterGroup(scene, *block);
  } else {
    designblocks::DesignBlockActions::exitGroup(scene, *block);
  }
  return "true";
}

}  // namespace

std::optional<ecs::Entity> getGroupNavigationTarget(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  if (getSingletonComponent<EditorState>(main).editMode != kTransformEditModeId) return std::nullopt;
  auto& scene = services.get<entities::SceneEntitiesService>();
  if (rootSceneCamera(scene) == ecs::nullEntity) return std::nullopt;
  const auto& selected = scene.registry.storage<selection::SelectedTag>();
  if (selected.size() != 1) return std::nullopt;
  // The size check above makes index 0 valid: none or two selected blocks have already answered
  // nullopt.
  return selected.at(0);
}

void registerPointerActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registry.registerAction("text.edit", std::make_shared<PointerActionCallable>(services, "text.edit", textEdit));
  registry.registerAction("group.enter",
                          std::make_shared<PointerActionCallable>(
                              services, "group.enter", [](core::ServiceRegistry& s) { return navigateGroup(s, true); }));
  registry.registerAction("group.exit",
                          std::make_shared<PointerActionCallable>(
                              services, "group.exit", [](core::ServiceRegistry& s) { return navigateGroup(s, false); }));
}

}  // namespace qor::editor
