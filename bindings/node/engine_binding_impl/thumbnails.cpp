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

// The channel of one sequence's callback, released once the engine lets
// go of the request's completion (the request has ended): a finished
// sequence no longer keeps the event loop alive. Results already queued
// still run.
class SequenceChannel {
 public:
  SequenceChannel(const Napi::CallbackInfo& info, std::size_t index, const char* resourceName)
      : channel_(JsChannel::create(info.Env(), info[index].As<Napi::Function>(), resourceName)) {}
  ~SequenceChannel() { channel_->release(); }
  SequenceChannel(const SequenceChannel&) = delete;
  SequenceChannel& operator=(const SequenceChannel&) = delete;

  // Calls back with (null, value) or (error).
  template <typename T, typename ToValue>
  void deliver(qor::QORResult<T> result, ToValue toValue) {
    channel_->nonBlockingCall([result = std::move(result), toValue](Napi::Env env, Napi::Function function) {
      if (!result.hasValue()) {
        function.Call({engineError(env, result.error()).Value()});
        return;
      }
      function.Call({env.Null(), toValue(env, result.value())});
    });
  }

  // Calls back with an Error of `message`.
  void fail(std::string message) {
    channel_->nonBlockingCall([message = std::move(message)](Napi::Env env, Napi::Function function) {
      function.Call({Napi::Error::New(env, message).Value()});
    });
  }

 private:
  std::shared_ptr<JsChannel> channel_;
};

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
  auto channel = std::make_shared<SequenceChannel>(info, 5, "VideoThumbnailCallback");
  const qor::ThumbnailRequest request = api.generateVideoThumbnailSequence(
      toBlock(info[0]), toInt(info[1]), toDouble(info[2]), toDouble(info[3]), toInt(info[4]),
      [channel](qor::QORResult<qor::VideoThumbnailResult> result) {
        channel->deliver(std::move(result), videoFrameToNapiValue);
      });
  return Napi::Number::New(info.Env(), request);
}

Napi::Value EngineWrapper::GenerateAudioThumbnailSequence(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Function},
                 "Block ID, samples per chunk, time begin, time end, number of samples, number of channels, and "
                 "callback expected");
  auto channel = std::make_shared<SequenceChannel>(info, 6, "AudioThumbnailCallback");
  const qor::ThumbnailRequest request = api.generateAudioThumbnailSequence(
      toBlock(info[0]), toInt(info[1]), toDouble(info[2]), toDouble(info[3]), toInt(info[4]), toInt(info[5]),
      [channel](qor::QORResult<qor::AudioThumbnailResult> result) {
        channel->deliver(std::move(result), audioChunkToNapiValue);
      });
  // A chunk goes to JavaScript as one array, so its values must fit one
  // whatever limits the engine was given. An accepted request has done no
  // work yet: it is withdrawn.
  const std::int64_t chunkValues = std::int64_t(std::min(toInt(info[1]), toInt(info[4]))) * toInt(info[5]);
  if (request != 0 && chunkValues > std::int64_t(kLargestNapiArray)) {
    api.cancelThumbnailSequence(request);
    channel->fail("A chunk of " + std::to_string(chunkValues) + " values is more than the " +
                  std::to_string(kLargestNapiArray) + " a JavaScript array of samples may hold");
    return Napi::Number::New(info.Env(), 0);
  }
  return Napi::Number::New(info.Env(), request);
}

Napi::Value EngineWrapper::CancelVideoThumbnailSequenceGeneration(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Request handle expected");
  api.cancelThumbnailSequence(toBlock(info[0]));
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::CancelAudioThumbnailSequenceGeneration(const Napi::CallbackInfo& info) {
  return CancelVideoThumbnailSequenceGeneration(info);
}

Napi::Value EngineWrapper::GetVideoFillThumbnail(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetVideoFillThumbnail");
  // A height that no whole number stands for is refused, not converted.
  const double height = toDouble(info[1]);
  if (!std::isfinite(height) || height < 0.0) {
    call.completion()(qor::Error(qor::ErrorId::MEDIA_THUMBNAIL_HEIGHT_INVALID));
    return call.promise();
  }
  api.getVideoFillThumbnail(toBlock(info[0]), std::int32_t(toBlock(info[1])), call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::GetVideoFillThumbnailAtlas(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetVideoFillThumbnailAtlas");
  api.getVideoFillThumbnailAtlas(toBlock(info[0]), toInt(info[1]), toInt(info[2]), toInt(info[3]), call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::GetPageThumbnailAtlas(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number}, "A number was expected");
  PromiseCall<qor::types::Data> call(info.Env(), "GetPageThumbnailAtlas");
  api.getPageThumbnailAtlas(toBlock(info[0]), toInt(info[1]), toInt(info[2]), toInt(info[3]), call.completion());
  return call.promise();
}

}  // namespace dravik_native
