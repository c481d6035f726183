// Thumbnail methods: video frame and audio waveform sequences delivered to
// a Node-style callback, and the JPEG thumbnails and atlases of video fills
// and pages through a promise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace {

// The callback of one sequence, called with (null, value) per frame or
// chunk, or once with (error), which ends it. The engine ends a sequence by
// letting go of its completion (results already queued still run), and
// when that happens because the engine is disposed, the callback hears
// "Engine has been disposed". Like an export's, a waiting sequence does not
// keep the event loop alive; each frame or chunk queued holds it until it
// has been delivered.
template <typename T, typename ToValue>
void deliver(CallbackCall& callback, qor::QORResult<T> result, ToValue toValue) {
  const bool last = !result.hasValue();
  callback.call(
      [result = std::move(result), toValue](Napi::Env env, Napi::Function function) {
        if (!result.hasValue()) {
          function.Call({engineError(env, result.error()).Value()});
          return;
        }
        function.Call({env.Null(), toValue(env, result.value())});
      },
      last);
}

Napi::Value videoFrameToNapiValue(Napi::Env env, const qor::VideoThumbnailResult& frame) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("frameIndex", Napi::Number::New(env, frame.frameIndex));
  object.Set("width", Napi::Number::New(env, frame.width));
  object.Set("height", Napi::Number::New(env, frame.height));
  object.Set("data", dataToNapiUint8Array(env, frame.data));
  return object;
}

Napi::Value audioChunkToNapiValue(Napi::Env env, const qor::AudioThumbnailResult& chunk) {
  Napi::Array samples = newNapiArray(env, chunk.samples.size());
  for (std::size_t i = 0; i < chunk.samples.size(); ++i) {
    samples.Set(std::uint32_t(i), Napi::Number::New(env, chunk.samples[i]));
  }
  Napi::Object object = Napi::Object::New(env);
  object.Set("chunkIndex", Napi::Number::New(env, chunk.chunkIndex));
  object.Set("samples", samples);
  return object;
}

}  // namespace

Napi::Value EngineWrapper::GenerateVideoThumbnailSequence(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Function},
                 "Block ID, thumbnail height, time begin, time end, number of frames, and callback expected");
  // The numbers are checked before the callback exists: a refusal leaves
  // none to be answered.
  const Block block = toBlock(info[0]);
  const std::int32_t height = toInt32(info[1], "thumbnailHeight");
  // A begin beyond the end and an end before the begin are refused by the
  // generator, the infinities too; NaN and an endless end would pass it.
  const double begin = toDouble(info[2], "timeBegin", NonFinite::InfinitiesToEngine);
  const double end = toDouble(info[3], "timeEnd", NonFinite::NegativeInfinityToEngine);
  const std::int32_t frames = toInt32(info[4], "numberOfFrames");
  auto callback = CallbackCall::create(info.Env(), info[5].As<Napi::Function>(), "VideoThumbnailCallback",
                                       CallbackCall::Ending::Dropped, life);
  const qor::ThumbnailRequest request = api.generateVideoThumbnailSequence(
      block, height, begin, end, frames, [callback](qor::QORResult<qor::VideoThumbnailResult> result) {
        deliver(*callback, std::move(result), videoFrameToNapiValue);
      });
  noteSequence(request, callback);
  return Napi::Number::New(info.Env(), request);
}

Napi::Value EngineWrapper::GenerateAudioThumbnailSequence(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Function},
                 "Block ID, samples per chunk, time begin, time end, number of samples, number of channels, and "
                 "callback expected");
  const Block block = toBlock(info[0]);
  const std::int32_t samplesPerChunk = toInt32(info[1], "samplesPerChunk");
  // A begin beyond the end and an end before the begin are refused by the
  // generator, the infinities too; NaN and an endless end would pass it.
  const double begin = toDouble(info[2], "timeBegin", NonFinite::InfinitiesToEngine);
  const double end = toDouble(info[3], "timeEnd", NonFinite::NegativeInfinityToEngine);
  const std::int32_t samples = toInt32(info[4], "numberOfSamples");
  const std::int32_t channels = toInt32(info[5], "numberOfChannels");
  auto callback = CallbackCall::create(info.Env(), info[6].As<Napi::Function>(), "AudioThumbnailCallback",
                                       CallbackCall::Ending::Dropped, life);
  const qor::ThumbnailRequest request =
      api.generateAudioThumbnailSequence(block, samplesPerChunk, begin, end, samples, channels,
                                         [callback](qor::QORResult<qor::AudioThumbnailResult> result) {
                                           deliver(*callback, std::move(result), audioChunkToNapiValue);
                                         });
  // A chunk goes to JavaScript as one array, so its values must fit one
  // whatever limits the engine was given. An accepted request has done no
  // work yet: it is withdrawn.
  const std::int64_t chunkValues = std::int64_t(std::min(samplesPerChunk, samples)) * channels;
  if (request != 0 && chunkValues > std::int64_t(kLargestNapiArray)) {
    const std::string message = "A chunk of " + std::to_string(chunkValues) + " values is more than the " +
                                std::to_string(kLargestNapiArray) + " a JavaScript array of samples may hold";
    callback->call(
        [message](Napi::Env env, Napi::Function function) {
          function.Call({catalogueError(env, qor::ErrorId::BINDING_RESULT_TOO_LARGE, message).Value()});
        },
        true);
    api.cancelThumbnailSequence(request);
    return Napi::Number::New(info.Env(), 0);
  }
  noteSequence(request, callback);
  return Napi::Number::New(info.Env(), request);
}

Napi::Value EngineWrapper::CancelVideoThumbnailSequenceGeneration(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Request handle expected");
  const qor::ThumbnailRequest request = toId(info[0], "the request handle");
  api.cancelThumbnailSequence(request);
  // Cancelled, the sequence is over for the host even while the engine
  // still holds its completion.
  if (auto found = sequences.find(request); found != sequences.end()) {
    if (auto callback = found->second.lock()) callback->close();
    sequences.erase(found);
  }
  return info.Env().Undefined();
}

void EngineWrapper::noteSequence(qor::ThumbnailRequest request, const std::shared_ptr<CallbackCall>& callback) {
  std::erase_if(sequences, [](const auto& entry) { return entry.second.expired(); });
  if (request != 0) sequences[request] = callback;
}

Napi::Value EngineWrapper::CancelAudioThumbnailSequenceGeneration(const Napi::CallbackInfo& info) {
  return CancelVideoThumbnailSequenceGeneration(info);
}

Napi::Value EngineWrapper::GetVideoFillThumbnail(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetVideoFillThumbnail");
  // A height that no whole number stands for is refused, not converted.
  const double height = info[1].As<Napi::Number>().DoubleValue();
  if (!std::isfinite(height) || height < 0.0) {
    call.completion()(qor::Error(qor::ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
    return call.promise();
  }
  api.getVideoFillThumbnail(toBlock(info[0]), toInt32(info[1], "height"), call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::GetVideoFillThumbnailAtlas(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetVideoFillThumbnailAtlas");
  api.getVideoFillThumbnailAtlas(toBlock(info[0]), toInt32(info[1], "columns"), toInt32(info[2], "rows"),
                                 toInt32(info[3], "height"), call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::GetPageThumbnailAtlas(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetPageThumbnailAtlas");
  api.getPageThumbnailAtlas(toBlock(info[0]), toInt32(info[1], "columns"), toInt32(info[2], "rows"),
                            toInt32(info[3], "height"), call.completion());
  return call.promise();
}

}  // namespace dravik_native
