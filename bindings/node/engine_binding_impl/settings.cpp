// Engine settings by key path: a getter and a setter per value type, the
// colour as four numbers, and the discovery of settings, their types and the
// names an enumeration setting takes. The key path goes to the engine as
// given.
#include <array>
#include <string>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Used by the typed getters through keypathArgument; the two discovery methods at the end use the
// other wording. Both texts reach scripts as error messages.
constexpr const char* kKeypathExpected = "Keypath expected";
constexpr const char* kSettingKeyExpected = "Setting key expected";

// Joins the check and the conversion for getters that take nothing but a key path. Setters check
// their key and value together instead, so that the message names both.
std::string keypathArgument(const Napi::CallbackInfo& info) {
  checkArguments(info, {Arg::String}, kKeypathExpected);
  return toString(info[0]);
}

// The array order is fixed as red, green, blue, alpha. Each float is widened to double without
// rounding, so a channel stored as 0.1f shows up in JavaScript as 0.10000000149011612.
Napi::Object rgbaToNapiValue(Napi::Env env, const std::array<float, 4>& rgba) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("r", static_cast<double>(rgba[0]));
  object.Set("g", static_cast<double>(rgba[1]));
  object.Set("b", static_cast<double>(rgba[2]));
  object.Set("a", static_cast<double>(rgba[3]));
  return object;
}

}  // namespace

Napi::Value EngineWrapper::GetSettingBool(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return booleanResult(info.Env(), api.getSettingBool(keypath));
}

Napi::Value EngineWrapper::SetSettingBool(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Boolean}, "Keypath and boolean value expected");
  // The value has to be a real boolean: the check comes before toBool, so truthy values such as 1
  // or "true" are not meant to reach it.
  return undefinedResult(info.Env(), api.setSettingBool(toString(info[0]), toBool(info[1])));
}

Napi::Value EngineWrapper::GetSettingInt(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getSettingInt(keypath)));
}

Napi::Value EngineWrapper::SetSettingInt(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number}, "Keypath and integer value expected");
  // Kept in a local because it serves twice: as the engine's key, and as the name of the value in
  // the conversion, so that an error can point to the setting.
  const std::string keypath = toString(info[0]);
  return undefinedResult(info.Env(), api.setSettingInt(keypath, toInt32(info[1], keypath)));
}

Napi::Value EngineWrapper::GetSettingFloat(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return numberResult(info.Env(), api.getSettingFloat(keypath));
}

Napi::Value EngineWrapper::SetSettingFloat(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number}, "Keypath and float value expected");
  const std::string keypath = toString(info[0]);
  // The same non-finite policy is passed by both colour setters below; change them together, or
  // infinity and NaN are handled differently from one setter to the next.
  return undefinedResult(info.Env(), api.setSettingFloat(keypath, toFloat(info[1], keypath, NonFinite::ToEngine)));
}

Napi::Value EngineWrapper::GetSettingString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return stringResult(info.Env(), api.getSettingString(keypath));
}

Napi::Value EngineWrapper::SetSettingString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Keypath and string value expected");
  // Key path first, value second: both are strings, so the check cannot tell a swapped pair.
  return undefinedResult(info.Env(), api.setSettingString(toString(info[0]), toString(info[1])));
}

Napi::Value EngineWrapper::GetSettingColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return colorToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getSettingColor(keypath)));
}

Napi::Value EngineWrapper::SetSettingColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object}, "Keypath and color object expected");
  const std::string keypath = toString(info[0]);
  // The whole colour is converted before the engine is called, so an object that is refused leaves
  // the setting unchanged.
  const qor::types::Color color = napiValueToColor(info.Env(), info[1].As<Napi::Object>(), NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.setSettingColor(keypath, color));
}

Napi::Value EngineWrapper::GetSettingEnum(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = keypathArgument(info);
  return stringResult(info.Env(), api.getSettingEnum(keypath));
}

Napi::Value EngineWrapper::SetSettingEnum(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Keypath and enum value expected");
  const std::string keypath = toString(info[0]);
  const std::string value = toString(info[1]);
  // The value is not compared with the allowed names here; the engine's result decides.
  // GetSettingEnumOptions lists the names for a key.
  return undefinedResult(info.Env(), api.setSettingEnum(keypath, value));
}

// The two RGBA accessors read their arguments without a type test of their
// own: a missing or mistyped one fails in its conversion.
Napi::Value EngineWrapper::GetSettingColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = info[0].As<Napi::String>().Utf8Value();
  return rgbaToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getSettingColorRGBA(keypath)));
}

Napi::Value EngineWrapper::SetSettingColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::string keypath = info[0].As<Napi::String>().Utf8Value();
  std::array<float, 4> rgba{};
  constexpr const char* kNames[] = {"r", "g", "b", "a"};
  // The channels follow the key path, so everything is shifted by one: i = 0 reads argument 1 as
  // "r" and i = 3 reads argument 4 as "a". All four are required; alpha has no default.
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    // An argument beyond those given reads as undefined, so this test catches a missing channel as
    // well as a mistyped one.
    if (!info[i + 1].IsNumber()) throw argumentError(info.Env(), "A number was expected");
    rgba[i] = toFloat(info[i + 1], kNames[i], NonFinite::ToEngine);
  }
  // Reached only when all four numbers are read, so a bad last channel never leaves a half-changed
  // colour.
  return undefinedResult(info.Env(), api.setSettingColorRGBA(keypath, rgba[0], rgba[1], rgba[2], rgba[3]));
}

Napi::Value EngineWrapper::FindAllSettings(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // This list is passed on without unwrapping, unlike the enumeration options below, which come as
  // a result that can hold an error.
  return stringsToNapiArray(info.Env(), api.findAllSettings());
}

Napi::Value EngineWrapper::GetSettingType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, kSettingKeyExpected);
  const std::string keypath = toString(info[0]);
  // A failed lookup throws here, so the name below is always made from a type the engine has
  // returned.
  const auto type = unwrapOrThrow(info.Env(), api.getSettingType(keypath));
  return stringToNapiValue(info.Env(), std::string(qor::reflection::propertyTypeName(type)));
}

Napi::Value EngineWrapper::GetSettingEnumOptions(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, kSettingKeyExpected);
  const std::string keypath = toString(info[0]);
  // The order of the names is the engine's own; nothing is sorted or filtered on the way.
  return stringsToNapiArray(info.Env(), unwrapOrThrow(info.Env(), api.getSettingEnumOptions(keypath)));
}

}  // namespace dravik_native
