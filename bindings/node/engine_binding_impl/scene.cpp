// Scene methods: create, load and save whole scenes.
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/ascii_text.h"
#include "bindings/node/engine_binding_impl/conventions.h"
#include "bindings/node/engine_binding_impl/external_text.h"
#include "bindings/node/engine_binding_impl/host_text.h"
#include "bindings/node/engine_binding_impl/string_limit.h"

namespace dravik_native {

namespace {

constexpr auto kFreeLayout = static_cast<qor::types::SceneLayout>(0);

// The resource URL schemes a saved scene may keep.
const std::vector<std::string>& savedSceneSchemes() {
  static const std::vector<std::string> schemes{"blob", "bundle", "file", "http", "https"};
  return schemes;
}

// Reads "compression": {"format", "level"} of the save options; values of
// other types keep the defaults, numbers are cut to their low 8 bits.
void readCompression(const Napi::CallbackInfo& info, qor::SaveToStringOptions& options) {
  if (!hasArgument(info, 1, Arg::Object)) return;
  const auto object = info[1].As<Napi::Object>();
  if (!object.Has("compression")) return;
  const Napi::Value compression = object.Get("compression");
  if (!compression.IsObject()) return;
  const auto fields = compression.As<Napi::Object>();
  if (fields.Has("format")) {
    const Napi::Value format = fields.Get("format");
    if (format.IsNumber()) {
      options.compression.format = static_cast<std::uint8_t>(toInteger(format, 0, 255, "compression.format"));
    }
  }
  if (fields.Has("level")) {
    const Napi::Value level = fields.Get("level");
    if (level.IsNumber()) {
      options.compression.level = static_cast<std::uint8_t>(toInteger(level, 0, 255, "compression.level"));
    }
  }
}

// Why a saved scene cannot become a string, and what to do instead: a
// compressed save is many times shorter; an archive is bytes, not a string.
// It stands in brackets before the catalogue's words.
std::string sceneTooLongMessage(std::size_t length, bool compressed) {
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(length) / 1e6);
  std::string message = "The saved scene is " + std::to_string(length) + " characters long (" + megabytes +
                        " MB), more than the longest JavaScript string (" +
                        std::to_string(longestJavaScriptString()) + " characters). ";
  if (compressed) {
    return message + "Even compressed, the scene is too large to save as a string: save it with saveSceneToArchive";
  }
  return message + "Save it compressed, with the options { compression: { format: 1 } }, which makes the text " +
         "many times shorter";
}

// Saved scene text is an envelope of Base64 letters: ASCII, whose Latin-1
// form is the same text. It moves to JavaScript without a copy where the
// runtime allows; other text (none is expected) goes as UTF-8. A text longer
// than a string holds rejects the save.
auto sceneTextToNapiValue(bool compressed) {
  return [compressed](Napi::Env env, qor::types::SavedText& saved) -> Napi::Value {
    const std::string_view text = saved.view();
    if (text.size() > longestJavaScriptString()) {
      throw catalogueError(env, qor::ErrorId::BINDING_RESULT_TOO_LARGE, sceneTooLongMessage(text.size(), compressed));
    }
    if (!isAsciiBytes(text.data(), text.size())) return stringToNapiValue(env, std::move(saved).takeString());
    if (saved.inKeptBlock()) return takeAsciiText(env, std::move(saved.kept));
    return takeAsciiText(env, std::move(saved.text));
  };
}

}  // namespace

Napi::Value EngineWrapper::CreateScene(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  std::uint32_t layout = 0;
  if (hasArgument(info, 0, Arg::String)) layout = sceneLayoutFromString(info.Env(), toString(info[0]));
  return blockToNapiValue(info.Env(),
                          unwrapOrThrow(info.Env(), api.createScene(static_cast<qor::types::SceneLayout>(layout))));
}

Napi::Value EngineWrapper::CreateVideoScene(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return blockToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.createVideoScene()));
}

Napi::Value EngineWrapper::CreateSceneFromImage(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI string expected");
  const std::string uri = toString(info[0]);
  // Named by the keys they become, as the scene's setters name them, and as
  // strict about their types as setFloat.
  constexpr const char* numbers = "URI string, then DPI and pixel scale factor numbers expected";
  const float dpi = givenFloat(info, 1, 300.0f, "scene/dpi", numbers, NonFinite::ToEngine);
  const float pixelScaleFactor = givenFloat(info, 2, 1.0f, "scene/pixelScaleFactor", numbers, NonFinite::ToEngine);
  PromiseCall<Block> call(info.Env(), "CreateSceneFromImage");
  api.createSceneFromImage(uri, dpi, pixelScaleFactor, kFreeLayout, 0.0f, false,
                           call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::CreateSceneFromVideo(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URI string expected");
  const std::string uri = toString(info[0]);
  PromiseCall<Block> call(info.Env(), "CreateSceneFromVideo");
  api.createSceneFromVideo(uri, call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::LoadSceneFromString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Scene string expected");
  const HostText content(info[0]);
  const bool applyDocumentSettings = optionalBoolean(info, 1, false);
  const bool waitForResources = optionalBoolean(info, 2, false);
  PromiseCall<Block> call(info.Env(), "LoadSceneFromString");
  api.loadSceneFromString(content.chunks(), call.completion(), applyDocumentSettings, waitForResources);
  return call.promise();
}

Napi::Value EngineWrapper::LoadSceneFromURL(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URL string expected");
  const std::string url = toString(info[0]);
  const bool applyDocumentSettings = optionalBoolean(info, 1, false);
  const bool waitForResources = optionalBoolean(info, 2, false);
  PromiseCall<Block> call(info.Env(), "LoadSceneFromURL");
  api.loadSceneFromURL(url, call.completion(), applyDocumentSettings, waitForResources);
  return call.promise();
}

Napi::Value EngineWrapper::LoadSceneFromArchiveURL(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URL string expected");
  const std::string url = toString(info[0]);
  const bool applyDocumentSettings = optionalBoolean(info, 1, false);
  const bool waitForResources = optionalBoolean(info, 2, false);
  PromiseCall<Block> call(info.Env(), "LoadSceneFromArchiveURL");
  api.loadSceneFromArchiveURL(url, call.completion(), applyDocumentSettings, waitForResources);
  return call.promise();
}

Napi::Value EngineWrapper::SaveSceneToString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Scene block ID expected");
  const Block scene = toBlock(info[0]);
  qor::SaveToStringOptions options;
  options.allowedResourceSchemes = savedSceneSchemes();
  options.compression.format = 0;
  options.compression.level = 1;
  readCompression(info, options);
  PromiseCall<qor::types::SavedText> call(info.Env(), "SaveSceneToString");
  const bool compressed = options.compression.format != 0;
  // The block's room is at most one more than the longest string: a text
  // that outgrows it (refused) grows the block.
  api.saveSceneToText(scene, call.completionWith(sceneTextToNapiValue(compressed)), options,
                      longestJavaScriptString() + 1);
  return call.promise();
}

Napi::Value EngineWrapper::SaveSceneToArchive(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Scene block ID expected");
  const Block scene = toBlock(info[0]);
  PromiseCall<qor::types::Data> call(info.Env(), "SaveSceneToArchive");
  api.saveSceneToArchive(scene, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ApplyTemplateFromString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Template string expected");
  const std::string content = toString(info[0]);
  PromiseCall<void> call(info.Env(), "ApplyTemplateFromString");
  api.applyTemplateFromString(content, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ApplyTemplateFromURL(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "URL string expected");
  const std::string url = toString(info[0]);
  PromiseCall<void> call(info.Env(), "ApplyTemplateFromURL");
  api.applyTemplateFromURL(url, call.completion());
  return call.promise();
}

}  // namespace dravik_native
