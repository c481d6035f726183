// The argument readings that the facade's built-in actions share: numbers
// of any JSON kind, "value" or "delta" against a current value, and the
// toggle rule.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/result/result.h"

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

}  // namespace qor::actions
