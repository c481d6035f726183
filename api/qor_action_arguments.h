// The argument readings that the facade's built-in actions share: numbers
// of any JSON kind, "value" or "delta" against a current value, the toggle
// rule, and colours from an {r, g, b, a} object or an [r, g, b(, a)] array.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/result/result.h"
#include "engine/types/color.h"

namespace qor::actions {

// The value of a successful result; nothing for an error.
template <typename T>
std::optional<T> valueOf(const QORResult<T>& result) {
  return result.hasValue() ? std::optional<T>(result.value()) : std::nullopt;
}

// The toggle rule: the current state read first (a failed read fails the
// block), then "enabled" when it is a boolean, else the negated state.
template <typename Read, typename Write>
bool toggle(const nlohmann::json& arguments, Read read, Write write) {
  const auto current = valueOf(read());
  if (!current) return false;
  bool target = !*current;
  if (arguments.is_object() && arguments.contains("enabled") && arguments["enabled"].is_boolean()) {
    target = arguments["enabled"].get<bool>();
  }
  return write(target).hasValue();
}

// A number of any JSON kind (booleans, strings and the rest are not).
inline std::optional<float> numberMember(const nlohmann::json& arguments, const char* key) {
  if (!arguments.is_object() || !arguments.contains(key) || !arguments[key].is_number()) return std::nullopt;
  return arguments[key].get<float>();
}

// "value", else the current value read by `current` plus "delta".
template <typename Current>
std::optional<float> valueOrDelta(const nlohmann::json& arguments, Current current) {
  if (auto value = numberMember(arguments, "value")) return value;
  const auto delta = numberMember(arguments, "delta");
  if (!delta) return std::nullopt;
  const std::optional<float> now = current();
  if (!now) return std::nullopt;
  return *now + *delta;
}

// An sRGB colour from {r, g, b, a} or [r, g, b(, a)]; anything else is
// opaque black. Object members that are strings, null, arrays or objects
// raise the JSON library's type error.
inline types::Color colorFromJSON(const nlohmann::json& value) {
  float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (value.is_object()) {
    c[0] = value.value("r", 0.0f);
    c[1] = value.value("g", 0.0f);
    c[2] = value.value("b", 0.0f);
    c[3] = value.value("a", 1.0f);
  } else if (value.is_array() && value.size() >= 3 && value[0].is_number() && value[1].is_number() &&
             value[2].is_number()) {
    for (int i = 0; i < 3; ++i) c[i] = value[static_cast<std::size_t>(i)].get<float>();
    if (value.size() > 3 && value[3].is_number()) c[3] = value[3].get<float>();
  }
  return types::makeSRGBColor(c[0], c[1], c[2], c[3]);
}

}  // namespace qor::actions
