// Identity and common properties of a block: name and UUID, opacity, the
// stroke's presence and enabled flag, and the always-on-top and
// always-on-bottom stacking flags.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

// ---- Name and UUID ----

Napi::Value EngineWrapper::GetName(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringResult(info.Env(), api.getName(block));
}

Napi::Value EngineWrapper::SetName(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and name string expected");
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), api.setName(block, toString(info[1])));
}

Napi::Value EngineWrapper::GetUUID(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringResult(info.Env(), api.getUUID(block));
}

// ---- Opacity ----

Napi::Value EngineWrapper::GetOpacity(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return numberResult(info.Env(), api.getOpacity(block));
}

Napi::Value EngineWrapper::SetOpacity(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and opacity value expected");
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), api.setOpacity(block, toFloat(info[1], "opacity", NonFinite::ToEngine)));
}

// ---- Stroke presence and enabled flag ----

Napi::Value EngineWrapper::HasStroke(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.hasStroke(block));
}

Napi::Value EngineWrapper::GetStrokeEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeEnabled);
}

Napi::Value EngineWrapper::SetStrokeEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setStrokeEnabled, "Block ID and enabled flag expected");
}

// ---- Always on top, always on bottom ----

Napi::Value EngineWrapper::SetAlwaysOnTop(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setAlwaysOnTop, "Block ID and value expected");
}

Napi::Value EngineWrapper::SetAlwaysOnBottom(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setAlwaysOnBottom, "Block ID and value expected");
}

Napi::Value EngineWrapper::IsAlwaysOnTop(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isAlwaysOnTop);
}

Napi::Value EngineWrapper::IsAlwaysOnBottom(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isAlwaysOnBottom);
}

}  // namespace dravik_native
