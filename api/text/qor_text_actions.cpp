/*
 * Turns named editor actions into styling calls on the facade for the selected blocks. Most
 * actions are small functions that get one block and the JSON arguments, check them, call a setter
 * and return whether it succeeded; each is wrapped together with a shared host that supplies the
 * selection and the undo step. The typeface action is a callable of its own, which parses its
 * larger argument once and then walks the selection itself. The registered functions and that
 * callable hold the QOR object by reference, so it has to outlive their use.
 */
#include "api/text/qor_text_actions.h"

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
#include "engine/model/assets/asset_records.h"
#include "engine/model/text/font_style.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color_json.h"
#include "engine/types/enums.h"

namespace qor {

namespace {

using nlohmann::json;

using actions::valueOrDelta;

// Folds a failed query and an empty list into nullopt, so callers need a single check. Otherwise
// the front value speaks for the whole block: with weights 400 and 700 in that order, a toggle
// decides from 400.
template <typename T>
std::optional<T> first(QORResult<std::vector<T>> values) {
  if (!values.hasValue() || values.value().empty()) return std::nullopt;
  return values.value().front();
}

// The "text.typeface" action: one typeface for every selected block.
class TextTypefaceCallable final : public core::IActionCallable {
 public:
  explicit TextTypefaceCallable(QOR& api) : api_(api) {}
  bool isEnabled() override { return !api_.findAllSelected().empty(); }
  std::optional<std::string> getArgumentsSchema() override {
    return R"({"typeface":{"name":"string","fonts":[{"uri":"string","subFamily":"string","weight":"number","style":"string"}]}})";
  }
  // Builds one typeface from the arguments, applies it to each selected block and reports the
  // outcome through the callback, which may be empty. "false" comes with a message when reading
  // the JSON threw, and without one when no block changed.
  void execute(const std::string& arguments, core::ActionCallback callback) override {
    const json parsed = editor::parseActionArguments(arguments);
    assets::Typeface typeface;
    try {
      if (parsed.is_object() && parsed.contains("typeface") && parsed["typeface"].is_object()) {
        const json& object = parsed["typeface"];
        // A missing key gives the default, but a key of the wrong type, such as a number for
        // "name", throws and ends in the handler below before a block is touched.
        typeface.name = object.value("name", std::string());
        if (object.contains("fonts") && object["fonts"].is_array()) {
          for (const json& entry : object["fonts"]) {
            if (!entry.is_object()) continue;
            assets::Font font;
            font.uri = entry.value("uri", std::string());
            font.subFamily = entry.value("subFamily", std::string());
            font.weight = 0;
            // The weight stays 0 unless the JSON holds an integer; the string "700" or the number
            // 700.5 leaves it at 0.
            if (entry.contains("weight") && entry["weight"].is_number_integer()) {
              font.weight = static_cast<std::uint16_t>(entry["weight"].get<std::int64_t>());
            }
            // Just the exact string "Italic" gives 1. A missing, non-string or differently spelled
            // style, such as "italic", gives 0.
            font.style = entry.contains("style") && entry["style"].is_string() && entry["style"] == "Italic" ? 1 : 0;
            typeface.fonts.push_back(std::move(font));
          }
        }
      }
    } catch (const json::exception& error) {
      if (callback) callback("false", std::string(error.what()));
      return;
    }
    bool changed = false;
    // Without a font entry the selection is left alone and the action reports "false".
    if (!typeface.fonts.empty()) {
      for (const Block block : api_.findAllSelected()) {
        // A block that refuses the typeface doesn't stop the loop; one success is enough to count
        // as a change.
        if (api_.setTypeface(block, typeface, -1, -1).hasValue()) changed = true;
      }
    }
    // Recorded after the loop, so a change over three blocks is a single undo step, and a run that
    // changed nothing adds none.
    if (changed) (void)api_.addUndoStep();
    if (callback) callback(changed ? "true" : "false", std::nullopt);
  }

 private:
  QOR& api_;
};

}  // namespace

void registerTextActions(QOR& api, core::ActionRegistry& registry) {
  // Each action that changed a block records one undo step.
  const editor::SelectionActionHost host{[&api] { return api.findAllSelected(); },
                                         [&api] { (void)api.addUndoStep(); }};
  // The key serves both as the registered name and to look up the argument schema, so the two
  // can't drift apart. Each callable gets its own copy of the host.
  auto add = [&](const char* key, editor::SelectionActionFunction function) {
    registry.registerAction(key, std::make_shared<editor::SelectionOpCallable>(host, std::move(function),
                                                                               editor::builtInActionSchema(key)));
  };
  add("text.toggleBold", [&api](Block block, const json&) {
    const auto weight = first(api.getTextFontWeights(block, -1, -1));
    if (!weight) return false;
    // Weights below 700 count as not bold: 600 becomes 700, while 900 becomes 400. A second toggle
    // therefore turns 900 into 700 and doesn't bring 900 back.
    const auto target = static_cast<std::uint16_t>(*weight) < 700 ? text::FontWeight{700} : text::FontWeight{400};
    return api.setTextFontWeight(block, target, -1, -1).hasValue();
  });
  add("text.toggleItalic", [&api](Block block, const json&) {
    const auto style = first(api.getTextFontStyles(block, -1, -1));
    if (!style) return false;
    const auto target = *style == text::FontStyle::Italic ? text::FontStyle::Normal : text::FontStyle::Italic;
    return api.setTextFontStyle(block, target, -1, -1).hasValue();
  });
  add("text.fontSize", [&api](Block block, const json& arguments) {
    if (!arguments.is_object()) return false;
    const auto current = first(api.getTextFontSizes(block, -1, -1));
    // A block whose size can't be read is refused here, even when the arguments might not need the
    // current size.
    if (!current) return false;
    const auto size = valueOrDelta(arguments, [&] { return current; });
    // Written as a negated comparison so that NaN is refused too; a test for size <= 0 would let
    // it through.
    if (!size || !(*size > 0.0f)) return false;
    return api.setTextFontSize(block, *size, -1, -1).hasValue();
  });
  add("text.align", [&api](Block block, const json& arguments) {
    if (!arguments.is_object() || !arguments.contains("alignment") || !arguments["alignment"].is_string()) return false;
    const std::string name = arguments["alignment"].get<std::string>();
    std::optional<types::HorizontalTextAlignment> alignment;
    if (name == "Left") alignment = types::HorizontalTextAlignment::Left;
    if (name == "Center") alignment = types::HorizontalTextAlignment::Center;
    if (name == "Right") alignment = types::HorizontalTextAlignment::Right;
    // Names match exactly, so "left" leaves the optional empty. The && then returns false before
    // the setter, which takes the optional itself, is called with no value.
    return alignment && api.setTextHorizontalAlignment(block, alignment, -1).hasValue();
  });
  add("text.case", [&api](Block block, const json& arguments) {
    if (!arguments.is_object() || !arguments.contains("case") || !arguments["case"].is_string()) return false;
    const std::string name = arguments["case"].get<std::string>();
    constexpr const char* kNames[] = {"Normal", "Uppercase", "Lowercase", "Titlecase"};
    // The index is cast straight to the enum, so the names must stay in the order of
    // text::TextCase: "Lowercase" sits at 2 and becomes the enumerator with value 2.
    for (std::uint8_t i = 0; i < 4; ++i) {
      if (name == kNames[i]) return api.setTextCase(block, static_cast<text::TextCase>(i), -1, -1).hasValue();
    }
    return false;
  });
  add("text.color", [&api](Block block, const json& arguments) {
    if (!arguments.is_object() || !arguments.contains("color")) return false;
    return api.setTextColor(block, types::colorFromJSON(arguments["color"]), -1, -1).hasValue();
  });
  add("text.lineHeight", [&api](Block block, const json& arguments) {
    // The current value is read at index 0 alone, while the setter below is called with -1; a
    // failed read becomes nullopt.
    const auto height = valueOrDelta(arguments, [&]() -> std::optional<float> {
      auto current = api.getTextLineHeight(block, 0);
      return current.hasValue() ? std::optional(current.value()) : std::nullopt;
    });
    if (!arguments.is_object() || !height) return false;
    return api.setTextLineHeight(block, height, -1).hasValue();
  });
  add("text.letterSpacing", [&api](Block block, const json& arguments) {
    const auto spacing = valueOrDelta(arguments, [&]() -> std::optional<float> {
      // Letter spacing is read and written as one float property by key, so no range is passed
      // here as it is for the font size.
      auto current = api.getFloat(block, "text/letterSpacing");
      return current.hasValue() ? std::optional(current.value()) : std::nullopt;
    });
    if (!arguments.is_object() || !spacing) return false;
    return api.setFloat(block, "text/letterSpacing", *spacing).hasValue();
  });
  add("text.list", [&api](Block block, const json& arguments) {
    if (!arguments.is_object() || !arguments.contains("style") || !arguments["style"].is_string()) return false;
    const std::string name = arguments["style"].get<std::string>();
    std::optional<text::ListStyle> style;
    if (name == "None") style = text::ListStyle::None;
    if (name == "Unordered") style = text::ListStyle::Unordered;
    if (name == "Ordered") style = text::ListStyle::Ordered;
    // An unknown style name leaves the optional empty and returns false, which also keeps the
    // dereference valid.
    return style && api.setTextListStyle(block, *style, -1, std::nullopt).hasValue();
  });
  // Registered directly instead of through add, because this callable brings its own schema,
  // selection loop and undo step.
  registry.registerAction("text.typeface", std::make_shared<TextTypefaceCallable>(api));
}

}  // namespace qor
