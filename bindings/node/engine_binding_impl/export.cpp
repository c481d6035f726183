// Export methods: a block as image or document bytes through a promise.
#include <cmath>
#include <string>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace {

// The option's value when the object has the key (own or inherited); a
// present value of another type, `undefined` included, is a TypeError.
Napi::Value presentOption(const Napi::Object& options, const char* key, napi_valuetype type, const char* expected) {
  const Napi::Value value = options.Get(key);
  if (value.Type() != type) throw argumentError(options.Env(), expected);
  return value;
}

// The numbers of the options are checked as every number is
// (checked_numbers.h), each refusal naming its option, before the export
// starts: an unsigned 32-bit integer (a size), a signed one, a float.
void readUnsigned(const Napi::Object& options, const char* key, float& field) {
  if (!options.Has(key)) return;
  field = static_cast<float>(toUint32(presentOption(options, key, napi_number, "A number was expected"), key));
}

void readInt32(const Napi::Object& options, const char* key, std::int32_t& field) {
  if (!options.Has(key)) return;
  field = toInt32(presentOption(options, key, napi_number, "A number was expected"), key);
}

void readFloat(const Napi::Object& options, const char* key, float& field) {
  if (!options.Has(key)) return;
  field = toFloat(presentOption(options, key, napi_number, "A number was expected"), key);
}

void readBool(const Napi::Object& options, const char* key, bool& field) {
  if (!options.Has(key)) return;
  field = presentOption(options, key, napi_boolean, "A boolean was expected").As<Napi::Boolean>().Value();
}

void readString(const Napi::Object& options, const char* key, std::string& field) {
  if (!options.Has(key)) return;
  field = presentOption(options, key, napi_string, "A string was expected").As<Napi::String>().Utf8Value();
}

// A reader of one option into its field of the export options.
template <auto Field, auto Read>
void readField(const Napi::Object& object, const char* key, qor::ExportOptions& options) {
  Read(object, key, options.*Field);
}

// The keys of the image and document exports, in the order they are read
// (the first bad value is the one reported). The colour-mask export reads
// the same keys but the device CMYK flag and the underlayer's render ratio
// and maximal error.
struct ExportOptionKey {
  const char* key;
  void (*read)(const Napi::Object&, const char*, qor::ExportOptions&);
  bool readByColorMask;
};

using Options = qor::ExportOptions;
constexpr ExportOptionKey kExportOptionKeys[] = {
    {"targetWidth", readField<&Options::targetWidth, readUnsigned>, true},
    {"targetHeight", readField<&Options::targetHeight, readUnsigned>, true},
    {"useTargetSize", readField<&Options::useTargetSize, readBool>, true},
    // Qualities from 0 to 1 (the engine holds a value beyond to the nearer end).
    {"jpegQuality", readField<&Options::jpegQuality, readFloat>, true},
    {"webpQuality", readField<&Options::webpQuality, readFloat>, true},
    {"pngCompressionLevel", readField<&Options::pngCompressionLevel, readInt32>, true},
    {"exportPdfWithHighCompatibility", readField<&Options::exportPdfWithHighCompatibility, readBool>, true},
    {"exportPdfWithDeviceCMYK", readField<&Options::exportPdfWithDeviceCMYK, readBool>, false},
    {"exportPdfWithUnderlayer", readField<&Options::exportPdfWithUnderlayer, readBool>, true},
    {"underlayerSpotColorName", readField<&Options::underlayerSpotColorName, readString>, true},
    {"underlayerOffset", readField<&Options::underlayerOffset, readFloat>, true},
    {"underlayerRenderRatio", readField<&Options::underlayerRenderRatio, readFloat>, false},
    {"underlayerMaxError", readField<&Options::underlayerMaxError, readFloat>, false},
    {"allowTextOverhang", readField<&Options::allowTextOverhang, readBool>, true},
};

qor::ExportOptions readOptionKeys(const Napi::Object& object, bool colorMask) {
  qor::ExportOptions options;
  for (const ExportOptionKey& key : kExportOptionKeys) {
    if (!colorMask || key.readByColorMask) key.read(object, key.key, options);
  }
  return options;
}

qor::ExportOptions readExportOptions(const Napi::CallbackInfo& info) {
  if (info.Length() < 3 || !(info[2].IsObject() || info[2].IsFunction())) return {};
  return readOptionKeys(info[2].As<Napi::Object>(), false);
}

using DataPair = std::pair<qor::types::Data, qor::types::Data>;

Napi::Value dataPairToArray(Napi::Env env, const DataPair& pair) {
  auto array = Napi::Array::New(env, 2);
  array.Set(0u, handedOverDataToNapiUint8Array(env, pair.first));
  array.Set(1u, handedOverDataToNapiUint8Array(env, pair.second));
  return array;
}

}  // namespace

Napi::Value EngineWrapper::ExportToBuffer(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and MIME type expected");
  const Block block = toBlock(info[0]);
  const std::string mimeType = toString(info[1]);
  const qor::ExportOptions options = readExportOptions(info);
  PromiseCall<qor::types::Data> call(info.Env(), "ExportToBuffer");
  api.exportToBuffer(block, mimeType, call.completionWith(handedOverDataToNapiUint8Array), options);
  return call.promise();
}

Napi::Value EngineWrapper::ExportWithColorMaskToBuffer(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  if (info.Length() < 6) {
    throw argumentError(info.Env(),
                        "Expected 6 arguments: block, mimeType, maskColorR, maskColorG, maskColorB, options");
  }
  if (!info[0].IsNumber() || !info[1].IsString() || !info[2].IsNumber() || !info[3].IsNumber() ||
      !info[4].IsNumber() || !(info[5].IsObject() || info[5].IsFunction())) {
    throw argumentError(info.Env(), "Invalid argument types");
  }
  const Block block = toBlock(info[0]);
  const std::string mimeType = toString(info[1]);
  const float r = toFloat(info[2], "maskR");
  const float g = toFloat(info[3], "maskG");
  const float b = toFloat(info[4], "maskB");
  const qor::ExportOptions options = readOptionKeys(info[5].As<Napi::Object>(), true);
  PromiseCall<DataPair> call(info.Env(), "ExportWithColorMaskToBuffer");
  auto settle = call.completionWith(dataPairToArray);
  api.exportWithColorMaskToBuffer(
      block, mimeType, r, g, b,
      [settle](qor::QORResult<qor::types::Data> image, qor::QORResult<qor::types::Data> mask) {
        if (!image.hasValue()) return settle(image.error());
        if (!mask.hasValue()) return settle(mask.error());
        settle(DataPair{image.value(), mask.value()});
      },
      options);
  return call.promise();
}

namespace {

// The progress and result callbacks of one audio or video export: the
// progress a channel to the JavaScript thread, released with the result;
// the result answered exactly once, also when the engine drops the export
// unanswered (disposed while it runs).
struct MediaExportCallbacks {
  std::shared_ptr<JsChannel> progress;
  std::shared_ptr<CallbackCall> result;
  MediaExportCallbacks() = default;
  MediaExportCallbacks(const MediaExportCallbacks&) = delete;
  MediaExportCallbacks& operator=(const MediaExportCallbacks&) = delete;
  ~MediaExportCallbacks() {
    if (progress) progress->release();
  }
};

using ExportProgress = std::function<void(std::int32_t, std::int32_t, std::int32_t)>;
using ExportResult = std::function<void(qor::QORResult<qor::types::Data>)>;

// The checks of the arguments "block, timeOffset, duration, mimeType,
// progressCallback, resultCallback, options" that audio and video exports
// share.
void checkMediaExportArguments(const Napi::CallbackInfo& info) {
  if (info.Length() < 7) {
    throw argumentError(info.Env(),
                        "Expected 7 arguments: block, timeOffset, duration, mimeType, "
                        "progressCallback, resultCallback, options");
  }
  if (!info[0].IsNumber() || !info[1].IsNumber() || !info[2].IsNumber() || !info[3].IsString() ||
      !info[4].IsFunction() || !info[5].IsFunction() || !(info[6].IsObject() || info[6].IsFunction())) {
    throw argumentError(info.Env(), "Invalid argument types");
  }
}

// The two callbacks as the facade takes them, made once the arguments and
// options are read (from here on the result is answered); the result
// releases both. Waiting, neither keeps the event loop alive: the export
// goes on with update() calls, which only a running script makes, and a
// script that has stopped making them ends with its export unanswered. An
// answer, once queued, is delivered before the loop ends.
std::pair<ExportProgress, ExportResult> mediaExportCallbacks(const Napi::CallbackInfo& info, const char* progressName,
                                                             const char* resultName) {
  auto callbacks = std::make_shared<MediaExportCallbacks>();
  callbacks->progress = JsChannel::create(info.Env(), info[4].As<Napi::Function>(), progressName);
  callbacks->result =
      CallbackCall::create(info.Env(), info[5].As<Napi::Function>(), resultName, CallbackCall::Ending::LastCall);
  callbacks->progress->unref(info.Env());
  // Progress that the engine reports after the host disposed of it is dropped.
  ExportProgress progress = [callbacks, life = detail::MethodCallScope::currentLife()](
                                std::int32_t rendered, std::int32_t encoded, std::int32_t total) {
    if (life != nullptr && life->disposed()) return;
    callbacks->progress->blockingCall([rendered, encoded, total](Napi::Env env, Napi::Function function) {
      function.Call({Napi::Number::New(env, rendered), Napi::Number::New(env, encoded), Napi::Number::New(env, total)});
    });
  };
  ExportResult result = [callbacks](qor::QORResult<qor::types::Data> file) mutable {
    callbacks->progress->release();
    callbacks->result->call(
        [file = std::move(file)](Napi::Env env, Napi::Function function) {
          if (file.hasValue()) {
            function.Call({env.Null(), handedOverDataToNapiUint8Array(env, file.value())});
          } else {
            function.Call({engineError(env, file.error()).Value()});
          }
        },
        true);
    callbacks.reset();
  };
  return {std::move(progress), std::move(result)};
}

// The facade's export of the kind of `Options`.
template <typename Options>
using MediaExport = void (qor::QOR::*)(qor::Block, double, double, const std::string&, ExportProgress, ExportResult,
                                       const Options&);

// An audio or a video export: the shared arguments checked, the options read,
// the callbacks made, then the facade's export started.
template <typename Options>
Napi::Value startMediaExport(qor::QOR& api, const Napi::CallbackInfo& info,
                             void (*readOptions)(const Napi::Object&, Options&), const char* progressName,
                             const char* resultName, MediaExport<Options> start) {
  checkMediaExportArguments(info);
  // Every argument that may be refused is converted before the callbacks
  // exist: a refusal throws and leaves no callback to be answered later.
  const qor::Block block = toBlock(info[0]);
  const double timeOffset = toDouble(info[1], "timeOffset");
  const double duration = toDouble(info[2], "duration");
  const std::string mimeType = toString(info[3]);
  Options options;
  readOptions(info[6].As<Napi::Object>(), options);
  auto [progress, result] = mediaExportCallbacks(info, progressName, resultName);
  (api.*start)(block, timeOffset, duration, mimeType, std::move(progress), std::move(result), options);
  return info.Env().Undefined();
}

void readAudioOptions(const Napi::Object& object, qor::ExportAudioOptions& options) {
  readInt32(object, "sampleRate", options.sampleRate);
  readInt32(object, "numberOfChannels", options.numberOfChannels);
  readBool(object, "skipEncoding", options.skipEncoding);
}

void readVideoOptions(const Napi::Object& object, qor::ExportVideoOptions& options) {
  readInt32(object, "h264Profile", options.h264Profile);
  readInt32(object, "h264Level", options.h264Level);
  readInt32(object, "videoBitrate", options.videoBitrate);
  readInt32(object, "audioBitrate", options.audioBitrate);
  readFloat(object, "framerate", options.framerate);
  readBool(object, "useTargetSize", options.useTargetSize);
  readUnsigned(object, "targetWidth", options.targetWidth);
  readUnsigned(object, "targetHeight", options.targetHeight);
  readBool(object, "allowTextOverhang", options.allowTextOverhang);
}

}  // namespace

Napi::Value EngineWrapper::ExportAudioToBuffer(const Napi::CallbackInfo& info) {
  return startMediaExport<qor::ExportAudioOptions>(engineOrThrow(info.Env()), info, readAudioOptions,
                                                   "ExportAudioProgress", "ExportAudioResult",
                                                   &qor::QOR::exportAudioToBuffer);
}

Napi::Value EngineWrapper::ExportVideoToBuffer(const Napi::CallbackInfo& info) {
  return startMediaExport<qor::ExportVideoOptions>(engineOrThrow(info.Env()), info, readVideoOptions,
                                                   "ExportVideoProgress", "ExportVideoResult",
                                                   &qor::QOR::exportVideoToBuffer);
}

}  // namespace dravik_native
