// Editing flags (transform lock, highlighting, selection, export inclusion),
// placeholder flags and block metadata.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kEnabledExpected = "Block ID and enabled value expected";
constexpr const char* kBlockAndKey = "Block ID and key expected";

}  // namespace

Napi::Value EngineWrapper::IsTransformLocked(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isTransformLocked);
}
Napi::Value EngineWrapper::SetTransformLocked(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setTransformLocked, "Block ID and locked value expected");
}
Napi::Value EngineWrapper::IsHighlightingEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isHighlightingEnabled);
}
Napi::Value EngineWrapper::SetHighlightingEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setHighlightingEnabled, kEnabledExpected);
}
Napi::Value EngineWrapper::IsSelectionEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isSelectionEnabled);
}
Napi::Value EngineWrapper::SetSelectionEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setSelectionEnabled, kEnabledExpected);
}
Napi::Value EngineWrapper::IsIncludedInExport(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isIncludedInExport);
}
Napi::Value EngineWrapper::SetIncludedInExport(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setIncludedInExport,
                 "Block ID and included value expected");
}
Napi::Value EngineWrapper::IsPlaceholderEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isPlaceholderEnabled);
}
Napi::Value EngineWrapper::SetPlaceholderEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setPlaceholderEnabled, kEnabledExpected);
}
Napi::Value EngineWrapper::SupportsPlaceholderBehavior(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaceholderBehavior);
}
Napi::Value EngineWrapper::IsPlaceholderBehaviorEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isPlaceholderBehaviorEnabled);
}
Napi::Value EngineWrapper::SetPlaceholderBehaviorEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setPlaceholderBehaviorEnabled, kEnabledExpected);
}
Napi::Value EngineWrapper::SupportsPlaceholderControls(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaceholderControls);
}
Napi::Value EngineWrapper::IsPlaceholderControlsOverlayEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isPlaceholderControlsOverlayEnabled);
}
Napi::Value EngineWrapper::SetPlaceholderControlsOverlayEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setPlaceholderControlsOverlayEnabled, kEnabledExpected);
}
Napi::Value EngineWrapper::IsPlaceholderControlsButtonEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isPlaceholderControlsButtonEnabled);
}
Napi::Value EngineWrapper::SetPlaceholderControlsButtonEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setPlaceholderControlsButtonEnabled, kEnabledExpected);
}

Napi::Value EngineWrapper::HasMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, kBlockAndKey);
  const Block block = toBlock(info[0]);
  return booleanResult(info.Env(), api.hasMetadata(block, toString(info[1])));
}
Napi::Value EngineWrapper::GetMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, kBlockAndKey);
  const Block block = toBlock(info[0]);
  return stringResult(info.Env(), api.getMetadata(block, toString(info[1])));
}
Napi::Value EngineWrapper::SetMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String, Arg::String}, "Block ID, key, and value expected");
  const Block block = toBlock(info[0]);
  const std::string key = toString(info[1]);
  return undefinedResult(info.Env(), api.setMetadata(block, key, toString(info[2])));
}
Napi::Value EngineWrapper::RemoveMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, kBlockAndKey);
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), api.removeMetadata(block, toString(info[1])));
}
Napi::Value EngineWrapper::FindAllMetadata(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringsToNapiArray(info.Env(), unwrapOrThrow(info.Env(), api.findAllMetadata(block)));
}

}  // namespace dravik_native
