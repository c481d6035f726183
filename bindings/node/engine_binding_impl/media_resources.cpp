// The media behind video fills and audio blocks: trim, total duration,
// playback speed, the video's size and audio tracks, and loading it.
#include "api/editing_types.h"
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

using IntGetter = qor::QORResult<std::int32_t> (qor::QOR::*)(Block);

// The getters passed in return std::int32_t, but JavaScript is to see a count or a size. The cast
// to std::uint32_t comes before the widening to double, so the same 32 bits are read as unsigned:
// 1920 stays 1920, while -1 would arrive as 4294967295. Casting straight to double would let
// negative numbers through.
Napi::Value getUnsigned(qor::QOR& api, const Napi::CallbackInfo& info, IntGetter op) {
  const Block block = blockArgument(info);
  return Napi::Number::New(info.Env(), double(std::uint32_t(unwrapOrThrow(info.Env(), (api.*op)(block)))));
}

// The keys set here are what scripts read, so renaming one changes the JavaScript interface even
// though the C++ still builds.
Napi::Object trackToNapiValue(Napi::Env env, const qor::AudioTrackInfo& track) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("audioCodec", stringToNapiValue(env, track.audioCodec));
  object.Set("channels", Napi::Number::New(env, track.channels));
  object.Set("sampleRate", Napi::Number::New(env, track.sampleRate));
  object.Set("audioDuration", Napi::Number::New(env, track.audioDuration));
  object.Set("numAudioPackets", Napi::Number::New(env, track.numAudioPackets));
  // A JavaScript number is a double, which holds whole numbers exactly only up to 2^53; the
  // explicit cast accepts that limit for the frame count.
  object.Set("numAudioFrames", Napi::Number::New(env, double(track.numAudioFrames)));
  object.Set("trackName", stringToNapiValue(env, track.trackName));
  object.Set("trackIndex", Napi::Number::New(env, track.trackIndex));
  object.Set("language", stringToNapiValue(env, track.language));
  return object;
}

}  // namespace

Napi::Value EngineWrapper::GetTrimOffset(const Napi::CallbackInfo& info) {
  return getDouble(engineOrThrow(info.Env()), info, &qor::QOR::getTrimOffset);
}

Napi::Value EngineWrapper::SetTrimOffset(const Napi::CallbackInfo& info) {
  return setDouble(engineOrThrow(info.Env()), info, &qor::QOR::setTrimOffset, "Block ID and offset expected",
                   "playback/trimOffset");
}

Napi::Value EngineWrapper::GetTrimLength(const Napi::CallbackInfo& info) {
  return getDouble(engineOrThrow(info.Env()), info, &qor::QOR::getTrimLength);
}

Napi::Value EngineWrapper::SetTrimLength(const Napi::CallbackInfo& info) {
  return setDouble(engineOrThrow(info.Env()), info, &qor::QOR::setTrimLength, "Block ID and length expected",
                   "playback/trimLength");
}

Napi::Value EngineWrapper::SetPlaybackSpeed(const Napi::CallbackInfo& info) {
  // The two trim setters above pass no non-finite policy and take their helper's default; speed
  // names one of its own, so it must stay when these setters are made alike.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setPlaybackSpeed, "Block ID and speed expected",
                  "playback/speed", NonFinite::NegativeInfinityToEngine);
}

Napi::Value EngineWrapper::GetAVResourceTotalDuration(const Napi::CallbackInfo& info) {
  return getDouble(engineOrThrow(info.Env()), info, &qor::QOR::getAVResourceTotalDuration);
}

Napi::Value EngineWrapper::GetVideoWidth(const Napi::CallbackInfo& info) {
  return getUnsigned(engineOrThrow(info.Env()), info, &qor::QOR::getVideoWidth);
}

Napi::Value EngineWrapper::GetVideoHeight(const Napi::CallbackInfo& info) {
  return getUnsigned(engineOrThrow(info.Env()), info, &qor::QOR::getVideoHeight);
}

Napi::Value EngineWrapper::GetAudioTrackCountFromVideo(const Napi::CallbackInfo& info) {
  return getUnsigned(engineOrThrow(info.Env()), info, &qor::QOR::getAudioTrackCountFromVideo);
}

// The array keeps the engine's order, and no tracks give an empty array. An entry's trackIndex
// comes from the track itself, not from its position here.
Napi::Value EngineWrapper::GetAudioInfoFromVideo(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const auto tracks = unwrapOrThrow(info.Env(), api.getAudioInfoFromVideo(block));
  Napi::Array array = newNapiArray(info.Env(), tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) array.Set(std::uint32_t(i), trackToNapiValue(info.Env(), tracks[i]));
  return array;
}

// The block is read before the PromiseCall exists, so an error thrown for a bad argument leaves no
// promise pending.
Napi::Value EngineWrapper::ForceLoadAVResource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  PromiseCall<void> call(info.Env(), "ForceLoadAVResource");
  // Nothing is read from the call itself: success or failure reaches JavaScript through the
  // completion, which settles the promise returned below.
  api.forceLoadAVResource(block, call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::Unstable_isAVResourceLoaded(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.unstable_isAVResourceLoaded(block));
}

}  // namespace dravik_native
