/*
 * Turns editor actions into changes of the selected blocks. Registration binds each key to a body
 * inside one shared callable type; running an action parses its argument text to JSON, hands that
 * to the body and passes the body's text to the callback. The select bodies differ in how they
 * gather their blocks, then end in selection::deselectAllExcept, so they replace the selection and
 * do not add to it. Their answer is "true" when a tag changed; "false" also covers arguments or a
 * page that could not be used.
 */
#include "engine/operations/selection_actions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_callable.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_lookup.h"
#include "engine/operations/nudge.h"
#include "engine/operations/selection_replacement.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

using nlohmann::json;

const char* verdict(bool changed) { return changed ? "true" : "false"; }

// An action of this file: its body reads the parsed arguments and answers
// the result text.
class SelectionActionCallable final : public core::IActionCallable {
 public:
  using Body = std::function<std::string(core::ServiceRegistry&, const json&)>;
  // The schema is looked up by key once, here. The services are held by reference, so they must
  // outlive the callable.
  SelectionActionCallable(core::ServiceRegistry& services, std::string key, Body body)
      : services_(services), schema_(builtInActionSchema(key)), body_(std::move(body)) {}
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  // The body runs to its end before the callback is called, and an exception from it leaves
  // without calling back. With an empty callback the action still takes effect.
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    std::string result = body_(services_, parseActionArguments(arguments));
    if (callback) callback(std::move(result), std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
  std::optional<std::string> schema_;
  Body body_;
};

// The ids of "select": the member "ids" of an object, or a bare array; the
// numbers among its elements.
std::vector<ecs::Entity> selectIds(const json& arguments) {
  const json* source = nullptr;
  if (arguments.is_object() && arguments.contains("ids")) source = &arguments["ids"];
  if (arguments.is_array()) source = &arguments;
  std::vector<ecs::Entity> ids;
  // Without an array the list is empty, which makes "select" clear the selection.
  if (source == nullptr || !source->is_array()) return ids;
  for (const json& element : *source) {
    // A fraction is cut off, so 7.9 names block 7; ids of no live block are dropped later by
    // deselectAllExcept.
    if (element.is_number()) ids.push_back(static_cast<ecs::Entity>(element.get<std::uint32_t>()));
  }
  return ids;
}

std::string select(core::ServiceRegistry& services, const json& arguments) {
  return verdict(selection::deselectAllExcept(services.get<entities::SceneEntitiesService>(), selectIds(arguments)));
}

// The children of the current page of the root scene, else of its first
// page.
std::string selectAll(core::ServiceRegistry& services, const json&) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  ecs::Entity page = ecs::nullEntity;
  const ecs::Entity root = scene::findRootScene(scene);
  if (root != ecs::nullEntity) {
    if (auto current = operations::getCurrentPage(services, root)) page = *current;
  }
  if (page == ecs::nullEntity) {
    const std::vector<ecs::Entity> pages = scene::getAllPages(scene);
    if (!pages.empty()) page = pages.front();
  }
  if (page == ecs::nullEntity || !scene.registry.valid(page)) return "false";
  const auto* children = scene.registry.tryGet<scene::Children>(page);
  // A page without children still replaces the selection, by nothing, whereas finding no page
  // above leaves it as it was.
  return verdict(selection::deselectAllExcept(scene, children ? children->value : std::vector<ecs::Entity>{}));
}

std::string selectByType(core::ServiceRegistry& services, const json& arguments) {
  if (!arguments.is_object() || !arguments.contains("type") || !arguments["type"].is_string()) return "false";
  auto found = operations::findByType(services, arguments["type"].get<std::string>());
  // A failed lookup keeps the selection; one that succeeds with an empty list clears it.
  if (!found) return "false";
  return verdict(selection::deselectAllExcept(services.get<entities::SceneEntitiesService>(), *found));
}

// dx and dy: the first two elements of an array of numbers, else the
// members of an object (absent: 0; a member of another type raises the
// JSON library's type error before anything moves).
std::string nudge(core::ServiceRegistry& services, const json& arguments) {
  glm::vec2 offset{0.0f, 0.0f};
  // [3, -2] gives the offset (3, -2). An array that is too short or starts with other types is no
  // object either, so the offset stays zero.
  if (arguments.is_array() && arguments.size() >= 2 && arguments[0].is_number() && arguments[1].is_number()) {
    offset = {arguments[0].get<float>(), arguments[1].get<float>()};
  } else if (arguments.is_object()) {
    offset.x = arguments.value("dx", 0.0f);
    offset.y = arguments.value("dy", 0.0f);
  }
  return verdict(nudgeSelectedBlocks(services, offset));
}

std::string notification(core::ServiceRegistry&, const json&) { return "null"; }

}  // namespace

void registerSelectionActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  const std::pair<const char*, SelectionActionCallable::Body> actions[] = {
      {"nudge", nudge},         {"select", select},          {"selection.all", selectAll},
      {"select.byType", selectByType}, {"secondaryAction", notification}, {"drag.begin", notification},
      {"drag.end", notification},
  };
  for (const auto& [key, body] : actions) {
    registry.registerAction(key, std::make_shared<SelectionActionCallable>(services, key, body));
  }
}

}  // namespace qor::editor
