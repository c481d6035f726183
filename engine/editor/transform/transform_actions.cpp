/*
 * Registers the named editor actions that move, size, rotate, flip, align, stack and reparent
 * blocks. Three routes lead to the operations layer: per-block actions call a small function with
 * one block and the parsed arguments, whole-selection actions pass all selected blocks at once,
 * and "transform" takes its blocks from the arguments. The helpers turn JSON into checked values
 * and report true when an operation succeeded, which decides about the undo step in the two
 * callable classes here. The registered lambdas and callables keep a reference to the service
 * registry, so it must outlive them.
 */
#include "engine/editor/transform/transform_actions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/core/service_registry.h"
#include "engine/editor/modes/per_block_action.h"
#include "engine/history/undo_steps.h"
#include "engine/operations/axis.h"
#include "engine/operations/block_alignment.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_position.h"
#include "engine/operations/block_selection.h"
#include "engine/operations/block_size.h"
#include "engine/operations/block_transform.h"
#include "engine/operations/stacking_order.h"

namespace qor::editor {

namespace {

using nlohmann::json;
using operations::Axis;

// Degrees to radians, as the actions convert angles.
constexpr float kRadiansPerDegree = 0.017453292f;

// An empty result means the key is missing, the value is not a number or the arguments are not an
// object, so callers can tell an absent value from 0. The contains check has to precede the
// lookup, because indexing a const JSON object with a missing key is not allowed.
std::optional<float> number(const json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_number()) return std::nullopt;
  return arguments[key].get<float>();
}

ecs::Entity entityOf(float id) { return static_cast<ecs::Entity>(static_cast<std::uint32_t>(id)); }

std::vector<ecs::Entity> selectedEntities(core::ServiceRegistry& services) {
  return operations::findAllSelected(services);
}

// Runs its function once on the whole selection, one undo step when it
// changed something; "false" with nothing selected.
class SelectionVectorOpCallable final : public core::IActionCallable {
 public:
  using Function = std::function<bool(const std::vector<ecs::Entity>&, const json&)>;
  // The function's boolean is what counts as "changed", so it should return true just when it
  // altered something.
  SelectionVectorOpCallable(core::ServiceRegistry& services, Function function, std::optional<std::string> schema)
      : services_(services), function_(std::move(function)), schema_(std::move(schema)) {}
  // Queries the selection on each call, so the state follows the selection without being notified.
  bool isEnabled() override { return !selectedEntities(services_).empty(); }
  std::optional<std::string> getArgumentsSchema() override { return schema_; }
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    const std::vector<ecs::Entity> selection = selectedEntities(services_);
    // The selection is checked here again, as execute can be called without asking isEnabled
    // first. With nothing selected the function is not called at all.
    const bool changed = !selection.empty() && function_(selection, parsed);
    if (changed) (void)addUndoStep(services_);
    // The callback may be empty, and calling an empty std::function would throw.
    if (callback) callback(changed ? "true" : "false", std::nullopt);
  }

 private:
  core::ServiceRegistry& services_;
  Function function_;
  std::optional<std::string> schema_;
};

// Leaving out the schema means the action reports none; the distribute actions do so, as they
// ignore their arguments.
void registerWhole(core::ActionRegistry& registry, core::ServiceRegistry& services, const char* key,
                   SelectionVectorOpCallable::Function function, std::optional<std::string> schema = std::nullopt) {
  registry.registerAction(key,
                          std::make_shared<SelectionVectorOpCallable>(services, std::move(function), std::move(schema)));
}

// "transform": the listed blocks' position, size and rotation, each member
// only when it is a number; one undo step unless "commit" is false.
class TransformActionCallable final : public core::IActionCallable {
 public:
  explicit TransformActionCallable(core::ServiceRegistry& services) : services_(services) {}
  std::optional<std::string> getArgumentsSchema() override {
    return R"({"blocks":[{"id":"number","x":"number","y":"number","width":"number","height":"number","rotation":"number"}],"commit":"boolean"})";
  }
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = parseActionArguments(arguments);
    // Points into the parsed document instead of copying the list, so it must not be used once
    // that document is gone.
    const json* list = nullptr;
    if (parsed.is_object() && parsed.contains("blocks") && parsed["blocks"].is_array()) list = &parsed["blocks"];
    // A bare array is accepted as the list too. It has no place for "commit", so it always counts
    // as committing.
    if (parsed.is_array()) list = &parsed;
    const bool commit = parsed.is_object() ? parsed.value("commit", true) : true;
    bool changed = false;
    if (list != nullptr) {
      // The call stands before the "or" on purpose: the other way round, the first success would
      // short-circuit and the remaining blocks would be skipped.
      for (const json& element : *list) changed = apply(element) || changed;
    }
    // With "commit" false the blocks are still changed and the callback still reports it; just the
    // undo step is left out.
    if (changed && commit) (void)addUndoStep(services_);
    if (callback) callback(changed ? "true" : "false", std::nullopt);
  }

 private:
  // Applies the members independently, in the order position, size, rotation. A failed write
  // neither stops the later ones nor takes back the earlier ones, and one success is enough to
  // count as changed.
  bool apply(const json& element) {
    const auto id = number(element, "id");
    if (!id) return false;
    const ecs::Entity block = entityOf(*id);
    bool changed = false;
    // Collects the outcomes across the calls below; a later failure does not clear an earlier
    // success.
    auto note = [&changed](const Result<void>& result) { changed = result.hasValue() || changed; };
    if (auto x = number(element, "x")) note(operations::setPosition(services_, block, Axis::X, *x));
    if (auto y = number(element, "y")) note(operations::setPosition(services_, block, Axis::Y, *y));
    if (auto w = number(element, "width")) note(operations::setSize(services_, block, Axis::X, *w, false));
    if (auto h = number(element, "height")) note(operations::setSize(services_, block, Axis::Y, *h, false));
    if (auto r = number(element, "rotation")) {
      // The action takes an absolute angle in degrees, so 90 is passed on as about 1.5708 radians.
      note(operations::setRotation(services_, block, *r * kRadiansPerDegree));
    }
    return changed;
  }

  core::ServiceRegistry& services_;
};

// Takes either an array such as [45], which is always relative, or an object with "degrees" and an
// optional "absolute". Anything else turns by 0 degrees and still writes the current angle back.
bool rotate(core::ServiceRegistry& services, ecs::Entity block, const json& arguments) {
  float degrees = 0.0f;
  bool absolute = false;
  if (arguments.is_array() && !arguments.empty() && arguments[0].is_number()) {
    degrees = arguments[0].get<float>();
  } else if (arguments.is_object()) {
    degrees = arguments.value("degrees", 0.0f);
    absolute = arguments.contains("absolute") && arguments["absolute"].get<bool>();
  }
  const float angle = degrees * kRadiansPerDegree;
  if (absolute) return operations::setRotation(services, block, angle).hasValue();
  // A relative turn needs the current angle. A block at 30 degrees turned by 45 is set to about
  // 0.5236 + 0.7854 = 1.309 radians, or 75 degrees. If the angle cannot be read, nothing is
  // written.
  const Result<float> current = operations::getRotation(services, block);
  if (!current.hasValue()) return false;
  return operations::setRotation(services, block, *current + angle).hasValue();
}

// Takes either two differences, as [dw, dh] or as named members, or a "scale" factor in the object
// form.
bool resize(core::ServiceRegistry& services, ecs::Entity block, const json& arguments) {
  float dw = 0.0f;
  float dh = 0.0f;
  std::optional<float> factor;
  if (arguments.is_array() && arguments.size() >= 2 && arguments[0].is_number() && arguments[1].is_number()) {
    dw = arguments[0].get<float>();
    dh = arguments[1].get<float>();
  } else if (arguments.is_object()) {
    dw = arguments.value("dw", 0.0f);
    dh = arguments.value("dh", 0.0f);
    factor = number(arguments, "scale");
  }
  // Both sizes are read before either is written, so the new height is derived from the old one
  // even if setting the width affects it.
  const Result<float> width = operations::getReportedSize(services, block, Axis::X);
  const Result<float> height = operations::getReportedSize(services, block, Axis::Y);
  if (!width.hasValue() || !height.hasValue()) return false;
  // The factor takes precedence over the differences. For a 200 by 100 block, [10, -5] gives 210
  // by 95, and a scale of 1.5 gives 300 by 150 whatever dw and dh say.
  const float newWidth = factor ? *width * *factor : *width + dw;
  const float newHeight = factor ? *height * *factor : *height + dh;
  // The first outcome is kept in a variable so that both writes run; the block counts as changed
  // if one of them succeeds.
  const bool wrote = operations::setSize(services, block, Axis::X, newWidth, false).hasValue();
  return operations::setSize(services, block, Axis::Y, newHeight, false).hasValue() || wrote;
}

// Unlike the "scale" member of resize, which sets width and height separately, this goes through
// the scale operation and takes an anchor.
bool scaleBlock(core::ServiceRegistry& services, ecs::Entity block, const json& arguments) {
  const auto factor = number(arguments, "scale");
  // This also covers arguments that are not an object, on which the value calls below would throw.
  if (!factor) return false;
  // The anchor defaults to (0, 0) when it is not given.
  const float anchorX = arguments.value("anchorX", 0.0f);
  const float anchorY = arguments.value("anchorY", 0.0f);
  return operations::scale(services, block, *factor, anchorX, anchorY).hasValue();
}

// Toggles by reading the current state and writing its opposite, so applying it twice restores the
// block. If the state cannot be read, nothing is written.
bool flip(core::ServiceRegistry& services, ecs::Entity block, Axis axis) {
  const Result<bool> flipped = operations::isFlipped(services, block, axis);
  if (!flipped.hasValue()) return false;
  return operations::setFlip(services, block, axis, !*flipped).hasValue();
}

// Gives the selected blocks the size of a reference block, which is named by id and need not be
// selected itself.
bool matchSize(core::ServiceRegistry& services, const std::vector<ecs::Entity>& selection, const json& arguments) {
  const auto reference = number(arguments, "reference");
  if (!reference) return false;
  const ecs::Entity source = entityOf(*reference);
  // Read once before the loop, so all blocks get the same target size. Both must be readable, even
  // if just one axis is asked for.
  const Result<float> width = operations::getReportedSize(services, source, Axis::X);
  const Result<float> height = operations::getReportedSize(services, source, Axis::Y);
  if (!width.hasValue() || !height.hasValue()) return false;
  // Without "axis" both dimensions are matched. An unknown name matches neither test below, so
  // nothing changes and the result is false.
  const std::string axis = arguments.value("axis", std::string("both"));
  bool changed = false;
  for (const ecs::Entity block : selection) {
    // The reference already has the wanted size, so writing it would needlessly count as a change.
    if (block == source) continue;
    if (axis == "both" || axis == "width") {
      // The write stands before the "or", as otherwise the first success would suppress the later
      // ones.
      changed = operations::setSize(services, block, Axis::X, *width, false).hasValue() || changed;
    }
    if (axis == "both" || axis == "height") {
      changed = operations::setSize(services, block, Axis::Y, *height, false).hasValue() || changed;
    }
  }
  return changed;
}

// Works for an enum with Left, Right and Center members; the caller supplies the names for the two
// outer ones. The vertical enum uses Top and Bottom, which is why "align.vertical" does its own
// mapping.
template <typename Alignment>
std::optional<Alignment> alignmentOf(const json& arguments, const char* low, const char* high) {
  if (!arguments.is_object() || !arguments.contains("alignment") || !arguments["alignment"].is_string()) {
    return std::nullopt;
  }
  const std::string name = arguments["alignment"].get<std::string>();
  // Names are compared exactly, so "Left" is accepted and "left" gives no alignment.
  if (name == low) return Alignment::Left;
  if (name == high) return Alignment::Right;
  if (name == "Center") return Alignment::Center;
  return std::nullopt;
}

// Moves a block within its own parent by inserting it there again at the given index.
bool reorder(core::ServiceRegistry& services, ecs::Entity block, const json& arguments) {
  const auto index = number(arguments, "index");
  if (!index) return false;
  // The conversion drops the fraction, so 2.7 becomes 2. The sign is checked afterwards, before
  // the value is made unsigned, where -1 would turn into a huge index.
  const auto position = static_cast<std::int32_t>(*index);
  const Result<ecs::Entity> parent = operations::getParent(services, block);
  // A block whose parent cannot be found has no sibling list to be reordered in.
  if (position < 0 || !parent.hasValue()) return false;
  return operations::insertChild(services, *parent, block, static_cast<std::uint32_t>(position)).hasValue();
}

// Inserts at "index" when one is given and appends otherwise. An index that is not a number counts
// as not given, so the block is appended.
bool reparent(core::ServiceRegistry& services, ecs::Entity block, const json& arguments) {
  const auto parent = number(arguments, "parent");
  if (!parent) return false;
  if (const auto index = number(arguments, "index")) {
    const auto position = static_cast<std::int32_t>(*index);
    // A negative index is refused instead of falling back to appending.
    if (position < 0) return false;
    return operations::insertChild(services, entityOf(*parent), block, static_cast<std::uint32_t>(position))
        .hasValue();
  }
  return operations::appendChild(services, entityOf(*parent), block).hasValue();
}

// Split into two groups: per-block actions handle the selected blocks separately, while aligning,
// distributing and matching sizes depend on the blocks' relation to one another or to a reference
// and so receive the list as a whole.
void registerArrangeActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  using operations::StackingMove;
  const std::pair<const char*, StackingMove> moves[] = {{"bringToFront", StackingMove::ToFront},
                                                        {"sendToBack", StackingMove::ToBack},
                                                        {"bringForward", StackingMove::Forward},
                                                        {"sendBackward", StackingMove::Backward}};
  for (const auto& [key, move] : moves) {
    // The move is captured by value, because the table it comes from is a local that is gone once
    // registration returns.
    registerPerBlockAction(registry, services, key, [&services, move = move](ecs::Entity block, const json&) {
      return operations::moveInStackingOrder(services, block, move).hasValue();
    });
  }
  registerPerBlockAction(registry, services, "flip.horizontal",
                   [&services](ecs::Entity block, const json&) { return flip(services, block, Axis::X); });
  registerPerBlockAction(registry, services, "flip.vertical",
                   [&services](ecs::Entity block, const json&) { return flip(services, block, Axis::Y); });
  registerWhole(
      registry, services, "align.horizontal",
      [&services](const std::vector<ecs::Entity>& selection, const json& arguments) {
        const auto alignment = alignmentOf<types::HorizontalBlockAlignment>(arguments, "Left", "Right");
        // An unrecognised alignment stops here with false, so the blocks stay as they are and no
        // undo step is added.
        return alignment && operations::alignHorizontally(services, selection, *alignment).hasValue();
      },
      R"({"alignment":"Left|Center|Right"})");
  registerWhole(
      registry, services, "align.vertical",
      [&services](const std::vector<ecs::Entity>& selection, const json& arguments) {
        using Vertical = types::VerticalBlockAlignment;
        // Stays empty unless one of the three names matches exactly, and an empty value makes the
        // action report false.
        std::optional<Vertical> alignment;
        if (arguments.is_object() && arguments.contains("alignment") && arguments["alignment"].is_string()) {
          const std::string name = arguments["alignment"].get<std::string>();
          if (name == "Top") alignment = Vertical::Top;
          if (name == "Bottom") alignment = Vertical::Bottom;
          if (name == "Center") alignment = Vertical::Center;
        }
        return alignment && operations::alignVertically(services, selection, *alignment).hasValue();
      },
      R"({"alignment":"Top|Center|Bottom"})");
  registerWhole(registry, services, "distribute.horizontal",
                [&services](const std::vector<ecs::Entity>& selection, const json&) {
                  return operations::distributeHorizontally(services, selection).hasValue();
                });
  registerWhole(registry, services, "distribute.vertical",
                [&services](const std::vector<ecs::Entity>& selection, const json&) {
                  return operations::distributeVertically(services, selection).hasValue();
                });
  registerWhole(
      registry, services, "matchSize",
      [&services](const std::vector<ecs::Entity>& selection, const json& arguments) {
        return matchSize(services, selection, arguments);
      },
      R"({"reference":"number","axis":"width|height|both"})");
  registerPerBlockAction(
      registry, services, "reorder.moveToIndex",
      [&services](ecs::Entity block, const json& arguments) { return reorder(services, block, arguments); },
      R"({"index":"number"})");
  registerPerBlockAction(
      registry, services, "reparent",
      [&services](ecs::Entity block, const json& arguments) { return reparent(services, block, arguments); },
      R"({"parent":"number","index":"number"})");
}

}  // namespace

// The key strings are what callers use to invoke the actions, so renaming one breaks those
// callers. The schema strings describe the arguments for them; the checks themselves are in the
// helper functions.
void registerTransformActions(core::ActionRegistry& registry, core::ServiceRegistry& services) {
  registerPerBlockAction(
      registry, services, "rotate",
      [&services](ecs::Entity block, const json& arguments) { return rotate(services, block, arguments); },
      R"({"degrees":"number","absolute":"boolean"})");
  registerPerBlockAction(
      registry, services, "resize",
      [&services](ecs::Entity block, const json& arguments) { return resize(services, block, arguments); },
      R"({"dw":"number","dh":"number","scale":"number"})");
  // Registered directly, since its blocks are named in the arguments and it does not depend on the
  // selection.
  registry.registerAction("transform", std::make_shared<TransformActionCallable>(services));
  registerPerBlockAction(
      registry, services, "scale",
      [&services](ecs::Entity block, const json& arguments) { return scaleBlock(services, block, arguments); },
      R"({"scale":"number","anchorX":"number","anchorY":"number"})");
  registerArrangeActions(registry, services);
}

}  // namespace qor::editor
