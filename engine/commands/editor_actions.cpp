/*
 * Keeps the fixed table of built-in actions, fills a registry from it and runs one function over a
 * selection. Registration, schema lookup and the placeholder slots read the same table, so an
 * entry's position, key and schema text are decided in one place. The slots refer to table entries
 * instead of copying them, which relies on the table having static storage. Outcomes travel
 * through the callback as the text "true" or "false", with an error text beside it on failure.
 */
#include "engine/commands/editor_actions.h"

#include <array>
#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/action_registry.h"
#include "engine/types/json_document_parse.h"

namespace qor::editor {

namespace {

// These texts are shared by several actions each. They describe the arguments to a caller; nothing
// here checks parsed arguments against them.
constexpr std::string_view kValueOrDelta = R"({"value":"number","delta":"number"})";
constexpr std::string_view kColor = R"({"color":{"r":"number","g":"number","b":"number","a":"number"}})";
constexpr std::string_view kEnabled = R"({"enabled":"boolean"})";
constexpr std::string_view kType = R"({"type":"string"})";
constexpr std::string_view kTime = R"({"time":"number"})";
constexpr std::string_view kPageId = R"({"id":"number"})";
constexpr std::string_view kDrag = R"({"blocks":"number[]","x":"number","y":"number"})";
// No schema is distinct from an empty text: lookups answer nullopt for such an action.
constexpr std::optional<std::string_view> kNone = std::nullopt;

// The size is written out and must change with the list. One entry too many does not compile, but
// one too few does: the last element would then have an empty key and be registered under it.
constexpr std::array<BuiltInAction, 100> kBuiltInActions{{
    // History and nudge.
    {"history.undo", kNone},
    {"history.redo", kNone},
    {"nudge", R"({"dx":"number","dy":"number"})"},
    // Transform and arrange.
    {"rotate", R"({"degrees":"number","absolute":"boolean"})"},
    {"resize", R"({"dw":"number","dh":"number","scale":"number"})"},
    {"transform",
     R"({"blocks":[{"id":"number","x":"number","y":"number","width":"number","height":"number","rotation":"number"}],"commit":"boolean"})"},
    {"scale", R"({"scale":"number","anchorX":"number","anchorY":"number"})"},
    {"bringToFront", kNone},
    {"sendToBack", kNone},
    {"bringForward", kNone},
    {"sendBackward", kNone},
    {"flip.horizontal", kNone},
    {"flip.vertical", kNone},
    {"align.horizontal", R"({"alignment":"Left|Center|Right"})"},
    {"align.vertical", R"({"alignment":"Top|Center|Bottom"})"},
    {"distribute.horizontal", kNone},
    {"distribute.vertical", kNone},
    {"matchSize", R"({"reference":"number","axis":"width|height|both"})"},
    {"reorder.moveToIndex", R"({"index":"number"})"},
    {"reparent", R"({"parent":"number","index":"number"})"},
    // Appearance.
    {"opacity", kValueOrDelta},
    {"visibility.toggle", kNone},
    {"fill.color", kColor},
    {"fill.toggle", kEnabled},
    {"contentFillMode", R"({"mode":"Crop|Cover|Contain"})"},
    {"stroke.toggle", kEnabled},
    {"stroke.color", kColor},
    {"stroke.width", kValueOrDelta},
    {"dropShadow.toggle", kEnabled},
    {"dropShadow.color", kColor},
    {"dropShadow.offset", R"({"x":"number","y":"number","dx":"number","dy":"number"})"},
    {"dropShadow.blur", kValueOrDelta},
    {"blur.toggle", kEnabled},
    {"blur.set", kType},
    {"blendMode", R"({"value":"string"})"},
    {"effect.append", kType},
    {"effect.remove", R"({"index":"number"})"},
    {"effect.clear", kNone},
    // Crop, edit mode and text.
    {"crop.reset", kNone},
    {"crop.fillFrame", R"({"minScaleRatio":"number"})"},
    {"editmode.exit", kNone},
    {"text.toggleBold", kNone},
    {"text.toggleItalic", kNone},
    {"text.fontSize", kValueOrDelta},
    {"text.align", R"({"alignment":"Left|Center|Right"})"},
    {"text.case", R"({"case":"Normal|Uppercase|Lowercase|Titlecase"})"},
    {"text.color", kColor},
    {"text.lineHeight", kValueOrDelta},
    {"text.letterSpacing", kValueOrDelta},
    {"text.list", R"({"style":"None|Unordered|Ordered"})"},
    {"text.typeface",
     R"({"typeface":{"name":"string","fonts":[{"uri":"string","subFamily":"string","weight":"number","style":"string"}]}})"},
    // Timeline.
    {"video.playPause", kNone},
    {"playback.seek", kTime},
    {"mute.toggle", kNone},
    {"loop.toggle", kNone},
    {"duration", kValueOrDelta},
    {"trim.offset", kValueOrDelta},
    {"trim.length", kValueOrDelta},
    {"selection.split", kTime},
    {"playbackSpeed", kValueOrDelta},
    {"volume", kValueOrDelta},
    {"timeOffset", kValueOrDelta},
    {"animation.in", kType},
    {"animation.out", kType},
    {"animation.loop", kType},
    {"animation.in.remove", kNone},
    {"animation.out.remove", kNone},
    {"animation.loop.remove", kNone},
    // Lifecycle and pages.
    {"selection.delete", kNone},
    {"selection.duplicate", kNone},
    {"selection.group", kNone},
    {"selection.ungroup", kNone},
    {"selection.parentOrDeselect", kNone},
    {"group.enter", kNone},
    {"group.exit", kNone},
    {"rename", R"({"name":"string"})"},
    {"lock.toggle", R"({"scope":"string"})"},
    {"page.add", kNone},
    {"page.duplicate", kPageId},
    {"page.remove", kPageId},
    {"page.selectNext", kNone},
    {"page.selectPrevious", kNone},
    {"page.size", R"({"width":"number","height":"number","id":"number"})"},
    {"page.background.toggle", R"({"enabled":"boolean","id":"number"})"},
    {"page.title.edit", R"({"page":"number"})"},
    // View, zoom, scene and selection.
    {"zoom", R"({"level":"number","factor":"number","x":"number","y":"number"})"},
    {"pan", R"({"dx":"number","dy":"number"})"},
    {"zoom.toBlock", R"({"id":"number","padding":"number"})"},
    {"zoom.toPage", R"({"padding":"number"})"},
    {"zoom.autoFit.toggle", R"({"axis":"Both|Horizontal|Vertical"})"},
    {"scene.size", R"({"width":"number","height":"number"})"},
    {"scene.layout", R"({"layout":"Free|VerticalStack|HorizontalStack|DepthStack"})"},
    {"select", R"({"ids":"number[]"})"},
    {"selection.all", kNone},
    {"select.byType", kType},
    {"crop.enter", kNone},
    {"text.edit", kNone},
    {"secondaryAction", R"({"blockId":"number|null","x":"number","y":"number"})"},
    {"drag.begin", kDrag},
    {"drag.end", kDrag},
}};

}  // namespace

nlohmann::json parseActionArguments(const std::string& arguments) {
  nlohmann::json parsed = qor::types::parseJsonOrDiscarded(arguments);
  // Unwraps exactly one level: [{"x":1}] becomes {"x":1}, while [5] and [{"x":1},{"x":2}] come
  // back as the arrays they are.
  if (parsed.is_array() && parsed.size() == 1 && parsed.front().is_object()) return parsed.front();
  return parsed;
}

std::span<const BuiltInAction> builtInActions() { return kBuiltInActions; }

std::optional<std::string> builtInActionSchema(std::string_view key) {
  for (const BuiltInAction& action : kBuiltInActions) {
    // A matching key without a schema does not return here; the scan runs on and ends in the same
    // nullopt as an unknown key.
    if (action.key == key && action.schema) return std::string(*action.schema);
  }
  return std::nullopt;
}

void registerBuiltInActions(core::ActionRegistry& registry) {
  for (const BuiltInAction& action : kBuiltInActions) {
    // The slot keeps a reference to the entry it is given, so the loop variable must stay a
    // reference; a copy would be gone after its iteration.
    registry.registerAction(std::string(action.key), std::make_shared<BuiltInActionSlot>(action));
  }
}

BuiltInActionSlot::BuiltInActionSlot(const BuiltInAction& action) : action_(action) {}

std::optional<std::string> BuiltInActionSlot::getArgumentsSchema() {
  if (!action_.schema) return std::nullopt;
  // Returns an owned string because the table holds only a view of the text.
  return std::string(*action_.schema);
}

void BuiltInActionSlot::execute(const std::string& /*arguments*/, core::ActionCallback callback) {
  // Answers before returning. Without a callback the call has no effect at all.
  if (callback) callback("false", fmt::format("The action '{}' has no operation registered.", action_.key));
}

SelectionOpCallable::SelectionOpCallable(SelectionActionHost host, SelectionActionFunction function,
                                         std::optional<std::string> schema)
    : host_(std::move(host)), function_(std::move(function)), schema_(std::move(schema)) {}

// Asks the host on each call, so the answer follows the current selection. A host without
// findAllSelected counts as having nothing selected.
bool SelectionOpCallable::isEnabled() { return host_.findAllSelected && !host_.findAllSelected().empty(); }

// Does not consult isEnabled. With an empty selection the loop has no turns, no undo step is added
// and the callback receives "false" without an error.
void SelectionOpCallable::execute(const std::string& arguments, core::ActionCallback callback) {
  const nlohmann::json parsed = parseActionArguments(arguments);
  // The loop works on its own list, so a function that alters the selection does not disturb it.
  // Blocks later in the list are still visited even if an earlier call deselected them.
  const std::vector<Block> selection = host_.findAllSelected ? host_.findAllSelected() : std::vector<Block>{};
  bool changed = false;
  std::optional<std::string> failure;
  try {
    for (const Block block : selection) {
      // `changed` is set but never cleared: for three blocks returning false, true, false the
      // outcome is "true" with a single undo step. An unset function makes each block count as not
      // changed.
      if (function_ && function_(block, parsed)) changed = true;
    }
  } catch (const nlohmann::json::exception& error) {
    // Keeps the message and lets the code below run, so changes already made still get their undo
    // step. Exceptions of other types leave execute.
    failure = error.what();
  }
  // Comes before the check for a callback, so the step is added for callers that want no answer
  // too, and before the call, so a callback finds the history already extended.
  if (changed && host_.addUndoStep) host_.addUndoStep();
  if (!callback) return;
  // A failure outranks `changed`: if the first block succeeded and the second threw, the answer is
  // "false" with the message although an undo step was added.
  if (failure) {
    callback("false", std::move(failure));
  } else {
    callback(changed ? "true" : "false", std::nullopt);
  }
}

}  // namespace qor::editor
