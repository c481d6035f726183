#include "api/blocks/qor_lifecycle_actions.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/playback/qor_timeline_actions.h"
#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/scene/scene_queries.h"

namespace qor {

namespace {

using nlohmann::json;

std::optional<float> numberOf(const json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_number()) return std::nullopt;
  return arguments[key].get<float>();
}

std::optional<bool> booleanOf(const json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_boolean()) return std::nullopt;
  return arguments[key].get<bool>();
}

void answer(const core::ActionCallback& callback, bool result) {
  if (callback) callback(result ? "true" : "false", std::nullopt);
}

// One verb on the selection; no undo step.
class SelectionVerbCallable final : public core::IActionCallable {
 public:
  enum class Verb { Delete, Duplicate, Group, Ungroup, Deselect };
  SelectionVerbCallable(QOR& api, Verb verb) : api_(api), verb_(verb) {}
  bool isEnabled() override { return !api_.findAllSelected().empty(); }
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    const std::vector<Block> selection = api_.findAllSelected();
    if (verb_ == Verb::Group) return answer(callback, selection.size() >= 2 && api_.group(selection).hasValue());
    bool any = false;
    for (const Block block : selection) any = apply(block) || any;
    answer(callback, any);
  }

 private:
  bool apply(Block block) {
    switch (verb_) {
      case Verb::Delete:
        return api_.destroy(block).hasValue();
      case Verb::Duplicate:
        return api_.duplicate(block, true).hasValue();
      case Verb::Ungroup:
        return api_.ungroup(block).hasValue();
      case Verb::Deselect:
        return api_.setSelected(block, false).hasValue();
      case Verb::Group:
        break;
    }
    return false;
  }

  QOR& api_;
  Verb verb_;
};

Block rootScene(QOR& api) {
  return toBlock(scene::findRootScene(servicesOf(api).get<entities::SceneEntitiesService>()));
}

bool liveRoot(QOR& api) {
  const ecs::Entity root = toEntity(rootScene(api));
  return !scene::isNullId(root) && servicesOf(api).get<entities::SceneEntitiesService>().registry.valid(root);
}

// "page.add": a new page as the root scene's last child, in one undo step.
class PageAddCallable final : public core::IActionCallable {
 public:
  explicit PageAddCallable(QOR& api) : api_(api) {}
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    if (!liveRoot(api_)) return answer(callback, false);
    const auto page = api_.create("//velmar.qor/page");
    const bool added = page.hasValue() && api_.appendChild(rootScene(api_), page.value()).hasValue();
    if (added) (void)api_.addUndoStep();
    answer(callback, added);
  }

 private:
  QOR& api_;
};

using PageFunction = bool (*)(QOR&, Block, const json&);

// One edit of the target page; an edit that succeeded is one undo step.
class PageOpCallable final : public core::IActionCallable {
 public:
  PageOpCallable(QOR& api, PageFunction function, std::optional<std::string> schema)
      : api_(api), function_(function), schema_(std::move(schema)) {}
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = editor::parseActionArguments(arguments);
    const std::optional<Block> page = resolvePlaybackPage(api_, parsed);
    const bool changed = page && function_(api_, *page, parsed);
    if (changed) (void)api_.addUndoStep();
    answer(callback, changed);
  }

 private:
  QOR& api_;
  PageFunction function_;
  std::optional<std::string> schema_;
};

// "page.selectNext" and "page.selectPrevious": frames the neighbouring page.
class PageNavigateCallable final : public core::IActionCallable {
 public:
  PageNavigateCallable(QOR& api, int step) : api_(api), step_(step) {}
  void execute(const std::string& /*arguments*/, core::ActionCallback callback) override {
    const std::vector<Block> pages = api_.getPages();
    if (pages.empty() || !liveRoot(api_)) return answer(callback, false);
    const auto current = api_.getCurrentPage(rootScene(api_));
    if (!current.hasValue()) return answer(callback, false);
    const auto found = std::find(pages.begin(), pages.end(), current.value());
    const long index = (found == pages.end() ? 0 : found - pages.begin()) + step_;
    if (index < 0 || index >= static_cast<long>(pages.size())) return answer(callback, false);
    answer(callback,
           api_.immediateZoomToBlock(pages[static_cast<std::size_t>(index)], 0, 0, 0, 0, false, true).hasValue());
  }

 private:
  QOR& api_;
  int step_;
};

bool resizePage(QOR& api, Block page, const json& arguments) {
  if (!arguments.is_object()) return false;
  bool changed = false;
  if (auto width = numberOf(arguments, "width")) changed = api.setWidth(page, *width, false).hasValue() || changed;
  if (auto height = numberOf(arguments, "height")) changed = api.setHeight(page, *height, false).hasValue() || changed;
  return changed;
}

bool toggleBackground(QOR& api, Block page, const json& arguments) {
  const auto current = api.isBackgroundColorEnabled(page);
  if (!current.hasValue()) return false;
  return api.setBackgroundColorEnabled(page, booleanOf(arguments, "enabled").value_or(!current.value())).hasValue();
}

void registerPageActions(QOR& api, core::ActionRegistry& registry) {
  auto add = [&](const char* key, PageFunction function, std::optional<std::string> schema) {
    registry.registerAction(key, std::make_shared<PageOpCallable>(api, function, std::move(schema)));
  };
  registry.registerAction("page.add", std::make_shared<PageAddCallable>(api));
  add(
      "page.duplicate", [](QOR& qor, Block page, const json&) { return qor.duplicate(page, true).hasValue(); },
      R"({"id":"number"})");
  add(
      "page.remove", [](QOR& qor, Block page, const json&) { return qor.destroy(page).hasValue(); },
      R"({"id":"number"})");
  registry.registerAction("page.selectNext", std::make_shared<PageNavigateCallable>(api, 1));
  registry.registerAction("page.selectPrevious", std::make_shared<PageNavigateCallable>(api, -1));
  add("page.size", &resizePage, R"({"width":"number","height":"number","id":"number"})");
  add("page.background.toggle", &toggleBackground, R"({"enabled":"boolean","id":"number"})");
}

}  // namespace

void registerLifecycleActions(QOR& api, core::ActionRegistry& registry) {
  using Verb = SelectionVerbCallable::Verb;
  const std::pair<const char*, Verb> verbs[] = {{"selection.delete", Verb::Delete},
                                               {"selection.duplicate", Verb::Duplicate},
                                               {"selection.group", Verb::Group},
                                               {"selection.ungroup", Verb::Ungroup},
                                               {"selection.parentOrDeselect", Verb::Deselect}};
  for (const auto& [key, verb] : verbs) registry.registerAction(key, std::make_shared<SelectionVerbCallable>(api, verb));

  const editor::SelectionActionHost host{[&api] { return api.findAllSelected(); }, [&api] { (void)api.addUndoStep(); }};
  registry.registerAction("rename", std::make_shared<editor::SelectionOpCallable>(
                                        host,
                                        [&api](Block block, const json& arguments) {
                                          if (!arguments.is_object() || !arguments.contains("name") ||
                                              !arguments["name"].is_string()) {
                                            return false;
                                          }
                                          return api.setName(block, arguments["name"].get<std::string>()).hasValue();
                                        },
                                        R"({"name":"string"})"));
  registry.registerAction(
      "lock.toggle", std::make_shared<editor::SelectionOpCallable>(
                         host,
                         [&api](Block block, const json& arguments) {
                           std::string scope = "layer/move";
                           if (arguments.is_object() && arguments.contains("scope") && arguments["scope"].is_string()) {
                             scope = arguments["scope"].get<std::string>();
                           }
                           const auto current = api.isScopeEnabled(block, scope);
                           if (!current.hasValue()) return false;
                           const bool target = booleanOf(arguments, "enabled").value_or(!current.value());
                           return api.setScopeEnabled(block, scope, target).hasValue();
                         },
                         R"({"scope":"string"})"));
  registerPageActions(api, registry);
}

}  // namespace qor
