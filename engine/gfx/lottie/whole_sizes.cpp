#include "engine/gfx/lottie/whole_sizes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <string_view>

#include <rapidjson/document.h>

#include "engine/types/json_in_place_parse.h"
#include "engine/types/json_text.h"

namespace qor::gfx {

namespace {

using Value = rapidjson::Value;

// Each of the object's members named in `names` that is a number with a
// fraction, or an integer written as a decimal, becomes its integer part
// where that fits 32 bits; whether any did.
bool truncateMembers(Value& object, std::initializer_list<std::string_view> names) {
  bool changed = false;
  for (auto& member : object.GetObject()) {
    const std::string_view name(member.name.GetString(), member.name.GetStringLength());
    Value& value = member.value;
    if (!value.IsNumber() || value.IsInt() || std::find(names.begin(), names.end(), name) == names.end()) continue;
    const double whole = std::trunc(value.GetDouble());
    if (!(whole >= double(INT_MIN) && whole <= double(INT_MAX))) continue;
    value.SetInt(int(whole));
    changed = true;
  }
  return changed;
}

// The sizes of the layers of the object's "layers".
bool truncateLayers(Value& object) {
  bool changed = false;
  const auto layers = object.FindMember("layers");
  if (layers == object.MemberEnd() || !layers->value.IsArray()) return false;
  for (Value& layer : layers->value.GetArray()) {
    if (layer.IsObject()) changed = truncateMembers(layer, {"w", "h", "sw", "sh"}) || changed;
  }
  return changed;
}

}  // namespace

std::optional<std::string> withWholeSizes(std::string_view json) {
  try {
    rapidjson::Document document;
    if (!types::parseJson(json, document) || !document.IsObject()) return std::nullopt;
    bool changed = truncateMembers(document, {"w", "h"});
    changed = truncateLayers(document) || changed;
    const auto assets = document.FindMember("assets");
    if (assets != document.MemberEnd() && assets->value.IsArray()) {
      for (Value& asset : assets->value.GetArray()) {
        if (!asset.IsObject()) continue;
        changed = truncateMembers(asset, {"w", "h"}) || changed;
        changed = truncateLayers(asset) || changed;
      }
    }
    if (!changed) return std::nullopt;
    return types::jsonText(document);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace qor::gfx
