// Typed property methods: one getter and one setter per value type, each
// reading or writing any property of a block by its key. The engine decides
// whether the key exists and whether its type matches the method.
#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "bindings/node/engine_binding_impl/key_text.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kBlockAndProperty = "Block ID and property name expected";

// (block, key) after the argument checks of every getter.
struct KeyArguments {
  Block block = 0;
  std::string key;
};

// The argument checks read the key in the same Node-API call that tests its
// type; every refusal is the method's one TypeError, so the order of the
// tests does not show.
KeyArguments keyArguments(const Napi::CallbackInfo& info) {
  KeyArguments arguments;
  if (info.Length() < 2 || !info[0].IsNumber() || !readKeyString(info[1], arguments.key)) {
    throw argumentError(info.Env(), kBlockAndProperty);
  }
  arguments.block = toBlock(info[0]);
  return arguments;
}

// (block, key, value) with the value of type `kind`.
KeyArguments keyValueArguments(const Napi::CallbackInfo& info, Arg kind, const char* message) {
  KeyArguments arguments;
  if (info.Length() < 3 || !info[0].IsNumber() || !hasArgument(info, 2, kind) ||
      !readKeyString(info[1], arguments.key)) {
    throw argumentError(info.Env(), message);
  }
  arguments.block = toBlock(info[0]);
  return arguments;
}

}  // namespace

Napi::Value EngineWrapper::GetBool(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return booleanResult(info.Env(), api.getBool(block, key));
}

Napi::Value EngineWrapper::SetBool(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] =
      keyValueArguments(info, Arg::Boolean, "Block ID, property name, and boolean value expected");
  return undefinedResult(info.Env(), api.setBool(block, key, toBool(info[2])));
}

Napi::Value EngineWrapper::GetInt(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getInt(block, key)));
}

Napi::Value EngineWrapper::SetInt(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] =
      keyValueArguments(info, Arg::Number, "Block ID, property name, and integer value expected");
  return undefinedResult(info.Env(), api.setInt(block, key, toInt32(info[2], key)));
}

Napi::Value EngineWrapper::GetFloat(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return numberResult(info.Env(), api.getFloat(block, key));
}

Napi::Value EngineWrapper::SetFloat(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyValueArguments(info, Arg::Number, "Block ID, property name, and float value expected");
  return undefinedResult(info.Env(), api.setFloat(block, key, toFloat(info[2], key, NonFinite::ToEngine)));
}

Napi::Value EngineWrapper::GetDouble(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getDouble(block, key)));
}

Napi::Value EngineWrapper::SetDouble(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] =
      keyValueArguments(info, Arg::Number, "Block ID, property name, and double value expected");
  return undefinedResult(info.Env(), api.setDouble(block, key, toDouble(info[2], key, NonFinite::ToEngine)));
}

Napi::Value EngineWrapper::GetString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return stringResult(info.Env(), api.getString(block, key));
}

Napi::Value EngineWrapper::SetString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] =
      keyValueArguments(info, Arg::String, "Block ID, property name, and string value expected");
  return undefinedResult(info.Env(), api.setString(block, key, toString(info[2])));
}

Napi::Value EngineWrapper::GetColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return colorToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getColor(block, key)));
}

Napi::Value EngineWrapper::SetColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyValueArguments(info, Arg::Object, "Block ID, property name, and color object expected");
  const qor::types::Color color = napiValueToColor(info.Env(), info[2].As<Napi::Object>(), NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.setColor(block, key, color));
}

Napi::Value EngineWrapper::GetEnum(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyArguments(info);
  return stringResult(info.Env(), api.getEnum(block, key));
}

Napi::Value EngineWrapper::SetEnum(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto [block, key] = keyValueArguments(info, Arg::String, "Block ID, property name, and enum value expected");
  return undefinedResult(info.Env(), api.setEnum(block, key, toString(info[2])));
}

}  // namespace dravik_native
