// Source sets of image and video fills by property key: the renditions of
// one picture as {uri, width, height} objects, read widest first. Adding a
// file returns a promise: the file is loaded to learn its size.
#include <functional>
#include <string>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetSourceSet(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and property expected");
  const Block block = toBlock(info[0]);
  const auto sources = unwrapOrThrow(info.Env(), api.getSourceSet(block, toString(info[1])));
  auto array = newNapiArray(info.Env(), sources.size());
  for (std::uint32_t i = 0; i < sources.size(); ++i) {
    auto object = Napi::Object::New(info.Env());
    object.Set("uri", stringToNapiValue(info.Env(), sources[i].uri));
    object.Set("width", Napi::Number::New(info.Env(), sources[i].width));
    object.Set("height", Napi::Number::New(info.Env(), sources[i].height));
    array.Set(i, object);
  }
  return array;
}

Napi::Value EngineWrapper::SetSourceSet(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String, Arg::Array}, "Block ID, property, and source set expected");
  const Block block = toBlock(info[0]);
  const std::string key = toString(info[1]);
  const auto array = info[2].As<Napi::Array>();
  // A list beyond the budget is refused before it is converted.
  unwrapOrThrow(info.Env(), api.checkListLength(key, array.Length()));
  std::vector<qor::types::Source> sources;
  // The length is read again before each element.
  for (std::uint32_t i = 0; i < array.Length(); ++i) {
    const Napi::Value element = array.Get(i);
    if (!element.IsObject()) throw argumentError(info.Env(), "An object was expected");
    const auto object = element.As<Napi::Object>();
    const Napi::Value uri = object.Get("uri");
    if (!uri.IsString()) throw argumentError(info.Env(), "A string was expected");
    const Napi::Value width = object.Get("width");
    const Napi::Value height = object.Get("height");
    if (!width.IsNumber() || !height.IsNumber()) throw argumentError(info.Env(), "A number was expected");
    // A size is 32 bits wide in the set: it is checked before it is narrowed.
    const auto size = [&](const Napi::Value& number, const char* what) { return toUint32(number, key + " " + what); };
    sources.push_back({toString(uri), size(width, "width"), size(height, "height")});
  }
  return undefinedResult(info.Env(), api.setSourceSet(block, key, sources));
}

namespace {

using AddFileToSourceSet = qor::QORResult<void> (qor::QOR::*)(Block, const std::string&, const std::string&,
                                                              std::function<void(const qor::QORResult<void>&)>);

// (block, key, uri) -> promise of undefined. Wrong arguments throw at once;
// every engine error rejects the promise.
Napi::Value addFileToSourceSet(qor::QOR& api, const Napi::CallbackInfo& info, AddFileToSourceSet op,
                               const char* resourceName) {
  checkArguments(info, {Arg::Number, Arg::String, Arg::String}, "Block ID, property, and URI expected");
  const Block block = toBlock(info[0]);
  const std::string key = toString(info[1]);
  const std::string uri = toString(info[2]);
  PromiseCall<void> call(info.Env(), resourceName);
  (api.*op)(block, key, uri, call.completionByReference());
  return call.promise();
}

}  // namespace

Napi::Value EngineWrapper::AddImageFileURIToSourceSet(const Napi::CallbackInfo& info) {
  return addFileToSourceSet(engineOrThrow(info.Env()), info, &qor::QOR::addImageFileURIToSourceSet,
                            "AddImageFileURIToSourceSet");
}

Napi::Value EngineWrapper::AddVideoFileURIToSourceSet(const Napi::CallbackInfo& info) {
  return addFileToSourceSet(engineOrThrow(info.Env()), info, &qor::QOR::addVideoFileURIToSourceSet,
                            "AddVideoFileURIToSourceSet");
}

}  // namespace dravik_native
