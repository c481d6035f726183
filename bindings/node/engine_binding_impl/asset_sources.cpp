// Asset sources by id: an empty local source, removal and the list of ids.
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::AddLocalAssetSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Array}, "Source ID and supported MIME types array expected");
  const std::string id = toString(info[0]);
  const Napi::Array list = info[1].As<Napi::Array>();
  // Every element is read before anything is registered; one that is not a
  // string fails in its conversion.
  std::vector<std::string> mimeTypes;
  const std::uint32_t length = list.Length();
  mimeTypes.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) mimeTypes.push_back(list.Get(i).As<Napi::String>().Utf8Value());
  return undefinedResult(info.Env(), api.addLocalAssetSource(id, mimeTypes, {}, {}));
}

Napi::Value EngineWrapper::RemoveAssetSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  return undefinedResult(info.Env(), api.removeAssetSource(toString(info[0])));
}

Napi::Value EngineWrapper::FindAllAssetSources(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), api.findAllAssetSources());
}

}  // namespace dravik_native
