// Durations, time offsets, the playback settings of media and the edit
// mode.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetDuration(const Napi::CallbackInfo& info) {
  return getDouble(engineOrThrow(info.Env()), info, &qor::QOR::getDuration);
}

Napi::Value EngineWrapper::SetDuration(const Napi::CallbackInfo& info) {
  return setDouble(engineOrThrow(info.Env()), info, &qor::QOR::setDuration, "Block ID and duration expected",
                   "playback/duration", NonFinite::NegativeInfinityToEngine);
}

Napi::Value EngineWrapper::GetTimeOffset(const Napi::CallbackInfo& info) {
  return getDouble(engineOrThrow(info.Env()), info, &qor::QOR::getTimeOffset);
}

Napi::Value EngineWrapper::SetTimeOffset(const Napi::CallbackInfo& info) {
  return setDouble(engineOrThrow(info.Env()), info, &qor::QOR::setTimeOffset, "Block ID and time offset expected",
                   "playback/timeOffset");
}

Napi::Value EngineWrapper::GetTotalSceneDuration(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Scene ID expected");
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getTotalSceneDuration(toBlock(info[0]))));
}

Napi::Value EngineWrapper::IsLooping(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isLooping);
}

Napi::Value EngineWrapper::SetLooping(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setLooping, "Block ID and looping value expected");
}

Napi::Value EngineWrapper::IsMuted(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isMuted);
}

Napi::Value EngineWrapper::SetMuted(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setMuted, "Block ID and muted value expected");
}

Napi::Value EngineWrapper::IsForceMuted(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isForceMuted);
}

Napi::Value EngineWrapper::GetVolume(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getVolume);
}

Napi::Value EngineWrapper::SetVolume(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setVolume, "Block ID and volume expected",
                  "playback/volume");
}

Napi::Value EngineWrapper::GetPlaybackSpeed(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getPlaybackSpeed);
}

Napi::Value EngineWrapper::GetEditMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return Napi::String::New(info.Env(), api.getEditMode());
}

Napi::Value EngineWrapper::SetEditMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Edit mode expected");
  const std::string base = info.Length() > 1 && info[1].IsString() ? toString(info[1]) : std::string();
  api.setEditMode(toString(info[0]), base);
  return info.Env().Undefined();
}

}  // namespace dravik_native
