// Timeline editing and media into blocks: splitting a timed block, audio
// blocks from a video's tracks and caption blocks from a subtitle file.
#include "api/editing_types.h"
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// What hosts get: the copy goes behind the block in its parent and is
// selected; the audio blocks copy the video's trim and leave it audible.
constexpr qor::operations::SplitOptions kSplitOptions{true, false, true};
constexpr qor::operations::AudioFromVideoOptions kAudioOptions{true, false};

}  // namespace

Napi::Value EngineWrapper::Split(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and time expected");
  const Block block = toBlock(info[0]);
  return blockToNapiValue(info.Env(),
                          unwrapOrThrow(info.Env(), api.split(block, toDouble(info[1], "time", NonFinite::InfinitiesToEngine), kSplitOptions)));
}

Napi::Value EngineWrapper::CreateAudioFromVideo(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  std::int32_t track = 0;
  if (info.Length() >= 2) {
    if (!info[1].IsNumber()) throw argumentError(info.Env(), "A number was expected");
    track = toInt32(info[1], "trackIndex");
  }
  return blockToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.createAudioFromVideo(block, track, kAudioOptions)));
}

Napi::Value EngineWrapper::CreateAudiosFromVideo(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blocksToNapiArray(info.Env(), unwrapOrThrow(info.Env(), api.createAudiosFromVideo(block, kAudioOptions)));
}

Napi::Value EngineWrapper::CreateCaptionsFromURI(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI expected");
  const std::string uri = toString(info[0]);
  PromiseCall<std::vector<Block>> call(info.Env(), "CreateCaptionsFromURI");
  api.createCaptionsFromURI(uri, call.completion());
  return call.promise();
}

}  // namespace dravik_native
