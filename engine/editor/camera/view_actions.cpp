/*
 * Offers the view edits as named actions with JSON arguments and sends mouse wheel events through
 * the same actions. An action looks up the root scene or camera afresh when it runs, refuses if
 * what it needs isn't there, makes its edit and answers "true" or "false" through the callback.
 * The wheel handler builds arguments and runs "zoom" or "pan" by name, so the actions have to be
 * registered before wheel events can move the camera.
 */
#include "engine/editor/camera/view_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/editor/camera/zoom_to_block.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/axis.h"
#include "engine/operations/block_lookup.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_size.h"
#include "engine/operations/scene_properties.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

using nlohmann::json;

// A missing member and one of the wrong type both count as not given, so the caller moves on to
// its next choice. {"level": "2"} is thus ignored, while the same text in "x" raises an error in
// memberOr.
std::optional<float> numberMember(const json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_number()) return std::nullopt;
  return arguments[key].get<float>();
}

// A member read with a default: booleans count as 0 or 1, other types raise
// the JSON library's type error.
float memberOr(const json& arguments, const char* key, float fallback) {
  // The object check is needed because value() itself raises an error on anything that is not an
  // object, such as an array.
  return arguments.is_object() ? arguments.value(key, fallback) : fallback;
}

// The callback may be empty, as it is for a zoom by wheel.
void report(const core::ActionCallback& callback, bool result) {
  if (callback) callback(result ? "true" : "false", std::nullopt);
}

bool live(const entities::SceneEntitiesService& entities, ecs::Entity e) {
  return !scene::isNullId(e) && entities.registry.valid(e);
}

// Holds the engine's services; every view action reads the document afresh.
class ServicesAction : public core::IActionCallable {
 public:
  // The services are kept by reference, so they have to outlive the action and the registry that
  // holds it.
  ServicesAction(core::ServiceRegistry& services, std::string schema) : services_(services), schema_(std::move(schema)) {}
  std::optional<std::string> getArgumentsSchema() override { return schema_; }

 protected:
  entities::SceneEntitiesService& scene() { return services_.get<entities::SceneEntitiesService>(); }
  core::ServiceRegistry& services_;

 private:
  std::string schema_;
};

// "zoom": the root camera to "level" (else the current level times
// "factor"), about the view point ("x", "y"). A level that is not a positive
// finite number changes nothing and answers "false".
class ZoomAction final : public ServicesAction {
 public:
  explicit ZoomAction(core::ServiceRegistry& services)
      : ServicesAction(services, R"({"level":"number","factor":"number","x":"number","y":"number"})") {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    auto& entities = scene();
    const ecs::Entity camera = scene::findRootSceneCamera(entities);
    const ecs::Entity root = scene::findRootScene(entities);
    if (!live(entities, camera) || !live(entities, root) ||
        !entities.registry.allOf<designblocks::Camera, layout::Position>(camera)) {
      return report(callback, false);
    }
    // Starts from the current zoom, so with neither "level" nor "factor" the zoom stays as it is,
    // yet auto-fit goes off and the answer is "true". The value is the camera's stored zoom,
    // without the design unit scale that setZoomLevel applies.
    float level = entities.registry.get<designblocks::Camera>(camera).zoomLevel;
    if (auto given = numberMember(parsed, "level")) {
      level = *given;
    } else if (auto factor = numberMember(parsed, "factor")) {
      level *= *factor;
    }
    // Read before anything changes, so a wrong type in "x" or "y" raises its error with the camera
    // and auto-fit untouched.
    const glm::vec2 anchor(memberOr(parsed, "x", 0.0f), memberOr(parsed, "y", 0.0f));
    // Also catches a factor that makes the level overflow. It stands before auto-fit is switched
    // off, so a refused zoom leaves auto-fit on.
    if (!std::isfinite(level) || level <= 0.0f) return report(callback, false);
    (void)disableZoomAutoFit(services_, root);
    designblocks::DesignBlockUtils::zoomCameraAboutPoint(entities, camera, anchor, {0.0f, 0.0f}, level);
    report(callback, true);
  }
};

// "pan": moves the root camera by ("dx", "dy") view pixels, then lets the
// systems (camera clamping among them) run once. "false" when neither axis
// could move, or when the move would take the camera beyond the floats.
class PanAction final : public ServicesAction {
 public:
  explicit PanAction(core::ServiceRegistry& services) : ServicesAction(services, R"({"dx":"number","dy":"number"})") {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    float dx = 0.0f;
    float dy = 0.0f;
    // The arguments may also be a plain array such as [10, 20]. An array that doesn't start with
    // two numbers yields 0 for both axes, which moves nothing and answers "false".
    if (parsed.is_array() && parsed.size() >= 2 && parsed[0].is_number() && parsed[1].is_number()) {
      dx = parsed[0].get<float>();
      dy = parsed[1].get<float>();
    } else {
      dx = memberOr(parsed, "dx", 0.0f);
      dy = memberOr(parsed, "dy", 0.0f);
    }
    auto& entities = scene();
    ecs::Registry& registry = entities.registry;
    const ecs::Entity camera = scene::findRootSceneCamera(entities);
    if (!live(entities, camera) || !registry.allOf<designblocks::Camera, layout::Position>(camera)) {
      return report(callback, false);
    }
    const float zoom = registry.get<designblocks::Camera>(camera).zoomLevel;
    // The camera stays where a saved scene can hold it: a move that would
    // take it beyond the floats is not made, and counts as held.
    const layout::Position& position = registry.get<layout::Position>(camera);
    // View pixels become design units: a dx of 30 at zoom 2 moves the camera by 15. A zoom of 0
    // gives an infinity or NaN here and is refused below.
    const float x = position.left.value + dx / zoom;
    const float y = position.top.value + dy / zoom;
    // Both axes are checked before either is written, so the camera can't end up moved on one axis
    // only.
    if (!std::isfinite(x) || !std::isfinite(y)) return report(callback, false);
    registry.patch<layout::Position>(camera, [&](layout::Position& p) {
      // Only the numbers change; the units of the position stay as they were.
      p.left.value = x;
      p.top.value = y;
    });
    // Run for the camera's clamp tags, the only thing read after it; a pass
    // refused inside another one leaves the camera unclamped: it counts as
    // moved.
    (void)entities::bringSceneUpToDate(services_, false);
    // An axis with no movement asked for counts as held, so a pan of (10, 0) against the x limit
    // answers "false" although y is free. The camera is checked again because the systems have run
    // since it was found.
    const bool heldX = dx == 0.0f || (registry.valid(camera) && registry.allOf<CameraPositionXClampedTag>(camera));
    const bool heldY = dy == 0.0f || (registry.valid(camera) && registry.allOf<CameraPositionYClampedTag>(camera));
    report(callback, !(heldX && heldY));
  }
};

// The page "id", else the root scene's current page, else its first page.
std::optional<ecs::Entity> targetPage(core::ServiceRegistry& services, const json& arguments) {
  // A given id is returned unchecked, and the caller has to test that it names a live block.
  if (auto id = numberMember(arguments, "id")) return static_cast<ecs::Entity>(static_cast<std::uint32_t>(*id));
  auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  if (live(entities, root)) {
    auto current = operations::getCurrentPage(services, root);
    // A failed lookup or a page that is no longer live isn't an error here; the first page takes
    // over.
    if (current.hasValue() && live(entities, *current)) return *current;
  }
  const std::vector<ecs::Entity> pages = scene::getAllPages(entities);
  if (!pages.empty()) return pages.front();
  return std::nullopt;
}

// "zoom.toBlock" (the block "id", else the first selected block) and
// "zoom.toPage" (the target page), framed at once with "padding" on every
// side.
class ZoomToTargetAction final : public ServicesAction {
 public:
  // The flag selects both the schema and the way the target is found; everything after that is
  // shared by the two actions.
  ZoomToTargetAction(core::ServiceRegistry& services, bool page)
      : ServicesAction(services, page ? R"({"padding":"number"})" : R"({"id":"number","padding":"number"})"),
        page_(page) {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    const float padding = memberOr(parsed, "padding", 0.0f);
    std::optional<ecs::Entity> target;
    if (page_) {
      target = targetPage(services_, parsed);
    } else if (auto id = numberMember(parsed, "id")) {
      target = static_cast<ecs::Entity>(static_cast<std::uint32_t>(*id));
    } else {
      // With nothing selected the target stays empty and the action answers "false".
      const std::vector<ecs::Entity> selected = operations::findAllSelected(services_);
      if (!selected.empty()) target = selected.front();
    }
    const ecs::Registry& registry = scene().registry;
    // The validity test comes first, since an id from the arguments can name anything and the
    // component checks need a live entity. Generated blocks are refused as targets.
    if (!target || !registry.valid(*target) || !registry.allOf<designblocks::DesignBlockType>(*target) ||
        registry.allOf<designblocks::GeneratedDesignBlockTag>(*target)) {
      return report(callback, false);
    }
    report(callback, immediateZoomToBlock(services_, *target, {padding, padding, padding, padding}, false, true)
                         .hasValue());
  }

 private:
  bool page_;
};

// "zoom.autoFit.toggle": auto-fit of the root scene off when on, else on
// along "axis" without paddings.
class ZoomAutoFitToggleAction final : public ServicesAction {
 public:
  explicit ZoomAutoFitToggleAction(core::ServiceRegistry& services)
      : ServicesAction(services, R"({"axis":"Both|Horizontal|Vertical"})") {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    const ecs::Entity root = scene::findRootScene(scene());
    if (!live(scene(), root)) return report(callback, false);
    auto enabled = isZoomAutoFitEnabled(services_, root);
    // Not knowing the present state counts as failure; guessing could turn auto-fit on where it
    // should go off.
    if (!enabled.hasValue()) return report(callback, false);
    // When switching off, the axis argument plays no part.
    if (*enabled) return report(callback, disableZoomAutoFit(services_, root).hasValue());
    ZoomAutoFitAxis axis = ZoomAutoFitAxis::Both;
    if (parsed.is_object() && parsed.contains("axis") && parsed["axis"].is_string()) {
      const std::string name = parsed["axis"].get<std::string>();
      // Names have to match exactly. Anything else, "horizontal" in lower case included, leaves
      // the axis at Both.
      if (name == "Horizontal") axis = ZoomAutoFitAxis::Horizontal;
      if (name == "Vertical") axis = ZoomAutoFitAxis::Vertical;
    }
    report(callback, enableZoomAutoFit(services_, root, axis, 0.0f, 0.0f, 0.0f, 0.0f).hasValue());
  }
};

using SceneFunction = bool (*)(core::ServiceRegistry&, ecs::Entity, const json&);

// "scene.size" and "scene.layout": one edit of the root scene, one undo step
// when it succeeded.
class SceneOpAction final : public ServicesAction {
 public:
  // The function does the actual edit and returns whether it changed something; this class adds
  // the lookup of the root scene, the undo step and the answer.
  SceneOpAction(core::ServiceRegistry& services, SceneFunction function, std::string schema)
      : ServicesAction(services, std::move(schema)), function_(function) {}
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    const ecs::Entity root = scene::findRootScene(scene());
    if (!live(scene(), root)) return report(callback, false);
    const bool changed = function_(services_, root, parsed);
    // A failed edit adds no undo step, so undo never lands on a step that did nothing.
    if (changed) (void)addUndoStep(services_);
    report(callback, changed);
  }

 private:
  SceneFunction function_;
};

// Width and height are set one after the other and don't depend on each other. If the width is
// refused and the height accepted, the result is true and the caller adds one undo step for both.
bool setSceneSize(core::ServiceRegistry& services, ecs::Entity root, const json& arguments) {
  if (!arguments.is_object()) return false;
  bool changed = false;
  if (auto width = numberMember(arguments, "width")) {
    changed = operations::setSize(services, root, operations::Axis::X, *width, false).hasValue() || changed;
  }
  if (auto height = numberMember(arguments, "height")) {
    // The call stands left of the "or" on purpose: the other way round, a width that succeeded
    // would skip the height.
    changed = operations::setSize(services, root, operations::Axis::Y, *height, false).hasValue() || changed;
  }
  return changed;
}

// Layout names are matched exactly, including case. An unknown name changes nothing and returns
// false.
bool setSceneLayout(core::ServiceRegistry& services, ecs::Entity root, const json& arguments) {
  if (!arguments.is_object() || !arguments.contains("layout") || !arguments["layout"].is_string()) return false;
  const std::string name = arguments["layout"].get<std::string>();
  static constexpr std::pair<const char*, types::SceneLayout> kLayouts[] = {
      {"Free", types::SceneLayout::Free},
      {"VerticalStack", types::SceneLayout::VerticalStack},
      {"HorizontalStack", types::SceneLayout::HorizontalStack},
      {"DepthStack", types::SceneLayout::DepthStack}};
  for (const auto& [key, layout] : kLayouts) {
    if (name == key) return operations::setSceneLayout(services, root, layout).hasValue();
  }
  return false;
}

}  // namespace

// The names are the contract with callers, and mouseWheel relies on "zoom" and "pan". The two
// scene actions differ only in the function and schema they are given.
void registerViewActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registry.registerAction("zoom", std::make_shared<ZoomAction>(services));
  registry.registerAction("pan", std::make_shared<PanAction>(services));
  registry.registerAction("zoom.toBlock", std::make_shared<ZoomToTargetAction>(services, false));
  registry.registerAction("zoom.toPage", std::make_shared<ZoomToTargetAction>(services, true));
  registry.registerAction("zoom.autoFit.toggle", std::make_shared<ZoomAutoFitToggleAction>(services));
  registry.registerAction("scene.size", std::make_shared<SceneOpAction>(services, &setSceneSize,
                                                                        R"({"width":"number","height":"number"})"));
  registry.registerAction(
      "scene.layout",
      std::make_shared<SceneOpAction>(services, &setSceneLayout,
                                      R"({"layout":"Free|VerticalStack|HorizontalStack|DepthStack"})"));
}

// Returns whether the event was used. Events that can't be used are turned away before any action
// runs, so they neither move the camera nor switch auto-fit off.
bool mouseWheel(core::ServiceRegistry& services, const inputs::MouseWheelEvent& event) {
  const settings::QORSettings& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  if (event.deltaX == 0.0f && event.deltaY == 0.0f) return false;
  // Deltas (and a zoom's point) that are no finite numbers move nothing.
  if (!std::isfinite(event.deltaX) || !std::isfinite(event.deltaY)) return false;
  // The point is checked for a zoom only, because a pan doesn't read it.
  if (event.zoomRequested && (!std::isfinite(event.x) || !std::isfinite(event.y))) return false;
  auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(entities);
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  if (!live(entities, root) || !live(entities, camera)) return false;
  auto& actions = services.get<core::ActionRegistry>();
  if (event.zoomRequested) {
    if (!settings.mouse.enableZoom) return false;
    const auto* props = entities.registry.tryGet<designblocks::Camera>(camera);
    if (props == nullptr) return false;
    // A negative deltaY zooms in. The limit of 25 keeps one event to a factor of about 1.19 in
    // either direction, so a delta of -100 has the same effect as one of -25.
    const double exponent = std::clamp(-static_cast<double>(event.deltaY), -25.0, 25.0);
    // Raising to a power makes equal steps cancel out: a delta of 10 followed by one of -10
    // returns to the same zoom, apart from rounding.
    const double level = static_cast<double>(props->zoomLevel) * std::pow(1.0069555499007108, exponent);
    const json arguments = {{"level", level}, {"x", event.x}, {"y", event.y}};
    // No callback is passed, so a zoom event counts as used whatever the action answers.
    actions.runAction("zoom", arguments.dump(), nullptr);
    return true;
  }
  if (!settings.mouse.enableScroll) return false;
  // Stays true if no answer arrives. The callback writes to this local by reference, so it has to
  // run before the function returns, which PanAction does by reporting inside execute.
  bool used = true;
  const json arguments = {{"dx", event.deltaX}, {"dy", event.deltaY}};
  actions.runAction("pan", arguments.dump(),
                    [&used](const std::string& result, const std::optional<std::string>&) { used = result == "true"; });
  // False when the pan was held on the axes it asked for, so the caller learns that the view did
  // not move.
  return used;
}

}  // namespace qor::editor
