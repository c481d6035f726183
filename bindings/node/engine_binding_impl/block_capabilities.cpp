// Blend mode by name, the capability queries (each answers whether the
// block carries the component of the capability; an unknown block throws)
// and the background colour's enabled flag.
#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

// Answers which features a block supports and gives access to its blend mode and background colour
// flag. The queries pass an engine function to getFlag, so the answer comes straight from the
// engine and nothing is cached. Blend modes cross into JavaScript as names and are mapped to and
// from the engine's enum here, while the flags cross as booleans.
Napi::Value EngineWrapper::SupportsBlendMode(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsBlendMode);
}

Napi::Value EngineWrapper::GetBlendMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const auto mode = unwrapOrThrow(info.Env(), api.getBlendMode(block));
  // The enum goes through its numeric value, so blendModeToString and blendModeFromString must
  // agree with the numbering of qor::types::BlendMode.
  return stringToNapiValue(info.Env(), blendModeToString(static_cast<std::uint32_t>(mode)));
}

Napi::Value EngineWrapper::SetBlendMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and blend mode expected");
  const Block block = toBlock(info[0]);
  // The name is resolved before setBlendMode is called, so a name that fails to parse leaves the
  // block unchanged.
  const auto mode = static_cast<qor::types::BlendMode>(blendModeFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setBlendMode(block, mode));
}

// Uses the same engine query as HasFill, so the two always agree. SupportsEffects and SupportsBlur
// are paired with HasEffects and HasBlur in the same way.
Napi::Value EngineWrapper::SupportsFill(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsFill);
}

Napi::Value EngineWrapper::SupportsStroke(const Napi::CallbackInfo& info) {
  // The engine's name for this query is hasStroke, unlike the supports names used by its
  // neighbours.
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::hasStroke);
}

Napi::Value EngineWrapper::SupportsEffects(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsEffects);
}

Napi::Value EngineWrapper::SupportsBlur(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsBlur);
}

Napi::Value EngineWrapper::SupportsOpacity(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsOpacity);
}

Napi::Value EngineWrapper::SupportsBackgroundColor(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsBackgroundColor);
}

// Reports the on or off flag, which is a different question from SupportsBackgroundColor.
Napi::Value EngineWrapper::IsBackgroundColorEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isBackgroundColorEnabled);
}

Napi::Value EngineWrapper::SetBackgroundColorEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setBackgroundColorEnabled,
                 "Block ID and enabled value expected");
}

}  // namespace dravik_native
