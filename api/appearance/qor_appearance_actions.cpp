/*
 * Builds the actions that change the look of the selected blocks from JSON arguments and stores
 * them in the action registry. registerAppearanceActions makes a host and an adding function, and
 * the four add functions hand it one key and one lambda per action. A lambda gets a single block
 * and the arguments, reads them through small JSON helpers and calls the facade. Outside the
 * toggles it answers true only when a facade change succeeded. The lambdas hold a reference to the
 * facade, so it must outlive the registered actions.
 */
#include "api/appearance/qor_appearance_actions.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/qor.h"
#include "api/base/qor_action_arguments.h"
#include "engine/commands/editor_actions.h"
#include "engine/core/action_registry.h"
#include "engine/types/color_json.h"

namespace qor {

namespace {

using actions::numberMember;
using actions::toggle;
using actions::valueOf;
using actions::valueOrDelta;
using nlohmann::json;

std::optional<std::string> stringMember(const json& arguments, const char* key) {
  // A missing key and a value of another type both give nullopt, so {"mode": 3} is refused like
  // {}. contains must come before the lookup, because operator[] on a const json object must not
  // meet an absent key.
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_string()) return std::nullopt;
  return arguments[key].get<std::string>();
}

// A "color" member wins over the bare form. fill.color alone passes bareArray as true, so a plain
// array is refused for stroke and shadow colours.
std::optional<types::Color> colorArgument(const json& arguments, bool bareArray) {
  if (arguments.is_object() && arguments.contains("color")) return types::colorFromJSON(arguments["color"]);
  if (bareArray && arguments.is_array()) return types::colorFromJSON(arguments);
  return std::nullopt;
}

using Add = std::function<void(const char*, editor::SelectionActionFunction)>;

void addToggles(QOR& api, const Add& add) {
  add("visibility.toggle", [&api](Block b, const json& a) {
    return toggle(a, [&] { return api.isVisible(b); }, [&](bool on) { return api.setVisible(b, on); });
  });
  add("fill.toggle", [&api](Block b, const json& a) {
    return toggle(a, [&] { return api.isFillEnabled(b); }, [&](bool on) { return api.setFillEnabled(b, on); });
  });
  add("stroke.toggle", [&api](Block b, const json& a) {
    return toggle(a, [&] { return api.getStrokeEnabled(b); }, [&](bool on) { return api.setStrokeEnabled(b, on); });
  });
  add("dropShadow.toggle", [&api](Block b, const json& a) {
    return toggle(a, [&] { return api.isDropShadowEnabled(b); },
                  [&](bool on) { return api.setDropShadowEnabled(b, on); });
  });
  add("blur.toggle", [&api](Block b, const json& a) {
    return toggle(a, [&] { return api.isBlurEnabled(b); }, [&](bool on) { return api.setBlurEnabled(b, on); });
  });
}

void addValues(QOR& api, const Add& add) {
  add("opacity", [&api](Block b, const json& a) {
    const auto value = valueOrDelta(a, [&] { return valueOf(api.getOpacity(b)); });
    if (!value) return false;
    // Values out of range are pulled in rather than refused: 1.2 is set as 1.0 and -0.1 as 0.0.
    return api.setOpacity(b, std::clamp(*value, 0.0f, 1.0f)).hasValue();
  });
  add("stroke.width", [&api](Block b, const json& a) {
    const auto value = valueOrDelta(a, [&] { return valueOf(api.getStrokeWidth(b)); });
    return value && api.setStrokeWidth(b, *value).hasValue();
  });
  add("dropShadow.blur", [&api](Block b, const json& a) {
    // The X radius alone is read as the current value and the outcome goes to both axes, so two
    // different radii become equal.
    const auto value = valueOrDelta(a, [&] { return valueOf(api.getDropShadowBlurRadiusX(b)); });
    if (!value) return false;
    const bool x = api.setDropShadowBlurRadiusX(b, *value).hasValue();
    // The Y setter stands left of || so that it runs whatever X returned; one success is enough.
    return api.setDropShadowBlurRadiusY(b, *value).hasValue() || x;
  });
  add("dropShadow.offset", [&api](Block b, const json& a) {
    // The absolute member wins and the delta is then ignored. At an offset of 5, dx -2 sets 3,
    // while x 8 together with dx -2 sets 8.
    auto part = [&](const char* absolute, const char* delta, auto get, auto set) {
      if (auto value = numberMember(a, absolute)) return (api.*set)(b, *value).hasValue();
      if (auto step = numberMember(a, delta)) {
        const auto now = valueOf((api.*get)(b));
        return now && (api.*set)(b, *now + *step).hasValue();
      }
      return false;
    };
    const bool x = part("x", "dx", &QOR::getDropShadowOffsetX, &QOR::setDropShadowOffsetX);
    return part("y", "dy", &QOR::getDropShadowOffsetY, &QOR::setDropShadowOffsetY) || x;
  });
}

void addColorsAndModes(QOR& api, const Add& add) {
  add("fill.color", [&api](Block b, const json& a) {
    const auto color = colorArgument(a, true);
    return color && api.setColor(b, "fill/solid/color", *color).hasValue();
  });
  add("stroke.color", [&api](Block b, const json& a) {
    const auto color = colorArgument(a, false);
    return color && api.setStrokeColor(b, *color).hasValue();
  });
  add("dropShadow.color", [&api](Block b, const json& a) {
    const auto color = colorArgument(a, false);
    return color && api.setDropShadowColor(b, *color).hasValue();
  });
  add("contentFillMode", [&api](Block b, const json& a) {
    const auto mode = stringMember(a, "mode");
    return mode && api.setEnum(b, "contentFill/mode", *mode).hasValue();
  });
  add("blendMode", [&api](Block b, const json& a) {
    const auto mode = stringMember(a, "value");
    return mode && api.setEnum(b, "blend/mode", *mode).hasValue();
  });
}

void addBlurAndEffects(QOR& api, const Add& add) {
  add("blur.set", [&api](Block b, const json& a) {
    const auto type = stringMember(a, "type");
    if (!type) return false;
    const auto blur = valueOf(api.createBlur(*type));
    // setBlurEnabled takes the block and not the blur, so the new blur has to be attached before
    // it is switched on.
    if (!blur || !api.setBlur(b, *blur).hasValue()) return false;
    return api.setBlurEnabled(b, true).hasValue();
  });
  add("effect.append", [&api](Block b, const json& a) {
    const auto type = stringMember(a, "type");
    if (!type) return false;
    const auto effect = valueOf(api.createEffect(*type));
    return effect && api.appendEffect(b, *effect).hasValue();
  });
  add("effect.remove", [&api](Block b, const json& a) {
    // The JSON parser stores whole numbers from zero up as unsigned, so -1, 1.5 and "0" are
    // refused here.
    if (!a.is_object() || !a.contains("index") || !a["index"].is_number_unsigned()) return false;
    const auto index = a["index"].get<std::uint32_t>();
    const auto effects = valueOf(api.getEffects(b));
    return effects && index < effects->size() && api.removeEffect(b, index).hasValue();
  });
  add("effect.clear", [&api](Block b, const json&) {
    const auto effects = valueOf(api.getEffects(b));
    if (!effects || effects->empty()) return false;
    bool removed = false;
    // Runs from the last effect to the first, so a removal does not shift the indexes still to
    // come: three effects give 2, 1, 0. A failed removal does not end the loop, and one success
    // makes the action true.
    for (auto index = static_cast<std::uint32_t>(effects->size()); index-- > 0;) {
      removed = api.removeEffect(b, index).hasValue() || removed;
    }
    return removed;
  });
}

}  // namespace

void registerAppearanceActions(QOR& api, core::ActionRegistry& registry) {
  const editor::SelectionActionHost host{[&api] { return api.findAllSelected(); }, [&api] { (void)api.addUndoStep(); }};
  const Add add = [&](const char* key, editor::SelectionActionFunction function) {
    std::optional<std::string> schema;
    // The argument schema is looked up by key in the built-in action list; without a match the
    // action is registered with an empty schema.
    for (const editor::BuiltInAction& action : editor::builtInActions()) {
      if (action.key == key && action.schema) schema = std::string(*action.schema);
    }
    registry.registerAction(key, std::make_shared<editor::SelectionOpCallable>(host, std::move(function), schema));
  };
  addValues(api, add);
  addToggles(api, add);
  addColorsAndModes(api, add);
  addBlurAndEffects(api, add);
}

}  // namespace qor
