// The solid fill colour as four numbers, and every property of a block's
// stroke: colour, width, style, position, corner geometry, the five caps, the
// dash lengths and the dash offset. Stroke enumerations travel as names.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

using qor::types::StrokeCap;
using CapGetter = qor::QORResult<StrokeCap> (qor::QOR::*)(Block);
using CapSetter = qor::QORResult<void> (qor::QOR::*)(Block, StrokeCap);

constexpr const char* kCapExpected = "Block ID and cap expected";

// A component that must be a number (a TypeError otherwise), checked as a
// float.
float componentOf(const Napi::Object& object, const char* name) {
  const Napi::Value value = object.Get(name);
  if (!value.IsNumber()) throw argumentError(object.Env(), "A number was expected");
  return toFloat(value, name, NonFinite::ToEngine);
}

Napi::Value getCap(qor::QOR& api, const Napi::CallbackInfo& info, CapGetter op) {
  const Block block = blockArgument(info);
  const StrokeCap cap = unwrapOrThrow(info.Env(), (api.*op)(block));
  return stringToNapiValue(info.Env(), strokeCapToString(static_cast<std::uint32_t>(cap)));
}

Napi::Value setCap(qor::QOR& api, const Napi::CallbackInfo& info, CapSetter op) {
  checkArguments(info, {Arg::Number, Arg::String}, kCapExpected);
  const Block block = toBlock(info[0]);
  const auto cap = static_cast<StrokeCap>(strokeCapFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), (api.*op)(block, cap));
}

}  // namespace

Napi::Value EngineWrapper::GetFillSolidColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::array<float, 4> rgba = unwrapOrThrow(info.Env(), api.getFillSolidColor(block));
  Napi::Object object = Napi::Object::New(info.Env());
  object.Set("r", static_cast<double>(rgba[0]));
  object.Set("g", static_cast<double>(rgba[1]));
  object.Set("b", static_cast<double>(rgba[2]));
  object.Set("a", static_cast<double>(rgba[3]));
  return object;
}

Napi::Value EngineWrapper::SetFillSolidColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and color expected");
  const Block block = toBlock(info[0]);
  const Napi::Object rgba = info[1].As<Napi::Object>();
  // "r", "g" and "b" are required; a missing "a" is opaque.
  const float r = componentOf(rgba, "r");
  const float g = componentOf(rgba, "g");
  const float b = componentOf(rgba, "b");
  const float a = rgba.Has("a") ? componentOf(rgba, "a") : 1.0f;
  return undefinedResult(info.Env(), api.setFillSolidColor(block, r, g, b, a));
}

Napi::Value EngineWrapper::GetStrokeColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return colorToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getStrokeColor(block)));
}

Napi::Value EngineWrapper::SetStrokeColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and color expected");
  const Block block = toBlock(info[0]);
  const qor::types::Color color = napiValueToColor(info.Env(), info[1].As<Napi::Object>(), NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.setStrokeColor(block, color));
}

Napi::Value EngineWrapper::GetStrokeWidth(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeWidth);
}

Napi::Value EngineWrapper::SetStrokeWidth(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeWidth, "Block ID and width expected",
                  "stroke/width", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::GetStrokeStyle(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const auto style = unwrapOrThrow(info.Env(), api.getStrokeStyle(block));
  return stringToNapiValue(info.Env(), strokeStyleToString(static_cast<std::uint32_t>(style)));
}

Napi::Value EngineWrapper::SetStrokeStyle(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and style expected");
  const Block block = toBlock(info[0]);
  const auto style = static_cast<qor::types::StrokeStyle>(strokeStyleFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setStrokeStyle(block, style));
}

Napi::Value EngineWrapper::GetStrokePosition(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const auto position = unwrapOrThrow(info.Env(), api.getStrokePosition(block));
  return stringToNapiValue(info.Env(), strokePositionToString(static_cast<std::uint32_t>(position)));
}

Napi::Value EngineWrapper::SetStrokePosition(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and position expected");
  const Block block = toBlock(info[0]);
  const auto position =
      static_cast<qor::types::StrokePosition>(strokePositionFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setStrokePosition(block, position));
}

Napi::Value EngineWrapper::GetStrokeCornerGeometry(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const auto geometry = unwrapOrThrow(info.Env(), api.getStrokeCornerGeometry(block));
  return stringToNapiValue(info.Env(), strokeCornerGeometryToString(static_cast<std::uint32_t>(geometry)));
}

Napi::Value EngineWrapper::SetStrokeCornerGeometry(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and geometry expected");
  const Block block = toBlock(info[0]);
  const auto geometry =
      static_cast<qor::types::StrokeCornerGeometry>(strokeCornerGeometryFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setStrokeCornerGeometry(block, geometry));
}

Napi::Value EngineWrapper::GetStrokeCap(const Napi::CallbackInfo& info) {
  return getCap(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeCap);
}
Napi::Value EngineWrapper::SetStrokeCap(const Napi::CallbackInfo& info) {
  return setCap(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeCap);
}
Napi::Value EngineWrapper::GetStrokeStartCap(const Napi::CallbackInfo& info) {
  return getCap(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeStartCap);
}
Napi::Value EngineWrapper::SetStrokeStartCap(const Napi::CallbackInfo& info) {
  return setCap(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeStartCap);
}
Napi::Value EngineWrapper::GetStrokeEndCap(const Napi::CallbackInfo& info) {
  return getCap(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeEndCap);
}
Napi::Value EngineWrapper::SetStrokeEndCap(const Napi::CallbackInfo& info) {
  return setCap(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeEndCap);
}
Napi::Value EngineWrapper::GetStrokeDashStartCap(const Napi::CallbackInfo& info) {
  return getCap(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeDashStartCap);
}
Napi::Value EngineWrapper::SetStrokeDashStartCap(const Napi::CallbackInfo& info) {
  return setCap(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeDashStartCap);
}
Napi::Value EngineWrapper::GetStrokeDashEndCap(const Napi::CallbackInfo& info) {
  return getCap(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeDashEndCap);
}
Napi::Value EngineWrapper::SetStrokeDashEndCap(const Napi::CallbackInfo& info) {
  return setCap(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeDashEndCap);
}

Napi::Value EngineWrapper::GetStrokeDashArray(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::vector<float> dashes = unwrapOrThrow(info.Env(), api.getStrokeDashArray(block));
  Napi::Array array = newNapiArray(info.Env(), dashes.size());
  for (std::size_t i = 0; i < dashes.size(); ++i) {
    array.Set(static_cast<std::uint32_t>(i), static_cast<double>(dashes[i]));
  }
  return array;
}

Napi::Value EngineWrapper::SetStrokeDashArray(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Array}, "Block ID and dash array expected");
  const Block block = toBlock(info[0]);
  const Napi::Array array = info[1].As<Napi::Array>();
  // A list beyond the budget is refused before it is converted.
  unwrapOrThrow(info.Env(), api.checkListLength("stroke/dashArray", array.Length()));
  std::vector<float> dashes;
  dashes.reserve(array.Length());
  // The length is read again each round: a getter may change the array.
  for (std::uint32_t i = 0; i < array.Length(); ++i) {
    const Napi::Value entry = array.Get(i);
    if (!entry.IsNumber()) throw argumentError(info.Env(), "Dash array entries must be numbers");
    dashes.push_back(toFloat(entry, "stroke/dashArray", NonFinite::ToEngine));
  }
  return undefinedResult(info.Env(), api.setStrokeDashArray(block, std::move(dashes)));
}

Napi::Value EngineWrapper::GetStrokeDashOffset(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeDashOffset);
}

Napi::Value EngineWrapper::SetStrokeDashOffset(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeDashOffset, "Block ID and dash offset expected",
                  "stroke/dashOffset", NonFinite::ToEngine);
}

}  // namespace dravik_native
