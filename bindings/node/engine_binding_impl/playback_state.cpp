// Playback state: playing, the playback head and solo playback.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Shared by the two setters that take a block and a flag, so both report wrong arguments in the
// same words.
constexpr const char* kBlockAndFlag = "Block ID and boolean expected";

}  // namespace

Napi::Value EngineWrapper::IsPlaying(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.isPlaying(blockArgument(info)));
}

Napi::Value EngineWrapper::SetPlaying(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Boolean}, kBlockAndFlag);
  // Both conversions rely on the check above having settled the types of the two arguments.
  return undefinedResult(info.Env(), api.setPlaying(toBlock(info[0]), toBool(info[1])));
}

Napi::Value EngineWrapper::GetPlaybackTime(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The result is unwrapped before the number is made, so an engine error becomes a JavaScript
  // exception and never a number that looks like a time.
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), api.getPlaybackTime(blockArgument(info))));
}

Napi::Value EngineWrapper::SetPlaybackTime(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and time expected");
  return undefinedResult(info.Env(), api.setPlaybackTime(toBlock(info[0]), toDouble(info[1], "playback/time")));
}

Napi::Value EngineWrapper::IsVisibleAtCurrentPlaybackTime(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.isVisibleAtCurrentPlaybackTime(blockArgument(info)));
}

Napi::Value EngineWrapper::IsSoloPlaybackEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.isSoloPlaybackEnabled(blockArgument(info)));
}

Napi::Value EngineWrapper::SetSoloPlaybackEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Boolean}, kBlockAndFlag);
  // The flag is passed on as given, so one method serves both to enable and to disable solo
  // playback.
  return undefinedResult(info.Env(), api.setSoloPlaybackEnabled(toBlock(info[0]), toBool(info[1])));
}

}  // namespace dravik_native
