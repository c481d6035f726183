// Asset sources by id: registering local and host sources, removal and the
// list of ids, local sources from definition documents, adding and
// removing assets, and what a source tells about itself.
#include <string>
#include <vector>

#include "api/asset_types.h"
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "bindings/node/engine_binding_impl/host_asset_source_bridge.h"

namespace dravik_native {

using namespace blocks;

// Lets JavaScript register, query, fill and remove asset sources, each addressed by a string id.
// Arguments are checked and converted first, then the engine is called, and its result becomes a
// return value, a thrown error or a promise. Sources implemented by JavaScript functions need
// extra bookkeeping: their callbacks are kept in assetSourceCallbacks under the source id, from a
// successful AddAssetSource until the source is removed or its entry is replaced. That map has to
// stay in step with what the engine has registered, so both methods that change it call the engine
// first and touch the map only once the engine has agreed.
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
  // The two empty braces fill engine parameters for which this method reads no JavaScript
  // argument.
  return undefinedResult(info.Env(), api.addLocalAssetSource(id, mimeTypes, {}, {}));
}

// Registers a source whose behaviour lives in JavaScript functions on the config object. Only id
// and findAssets are demanded here. Both are tested before any function is taken, so a rejected
// config leaves nothing to release.
Napi::Value EngineWrapper::AddAssetSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Object}, "Asset source configuration object expected");
  const Napi::Object config = info[0].As<Napi::Object>();
  if (!config.Has("id") || !config.Get("id").IsString()) {
    throw argumentError(info.Env(), "Asset source 'id' is required");
  }
  if (!config.Has("findAssets") || !config.Get("findAssets").IsFunction()) {
    throw argumentError(info.Env(), "Asset source 'findAssets' callback is required");
  }
  const std::string id = toString(config.Get("id"));
  // Shared ownership lets the callbacks outlive this call once they are stored in the map. Until
  // then this local pointer is the one that must be released on failure.
  auto kept = std::make_shared<AssetSourceCallbacks>();
  // The lambda is called on the spot so that the result can be initialised from inside a try
  // block. The conversion of the config may throw after it has already put some functions into
  // *kept, and the catch releases those before passing the exception on.
  qor::QORResult<void> added = [&] {
    try {
      return api.addAssetSource(id, hostAssetSourceFunctions(info.Env(), config, life, *kept));
    } catch (...) {
      kept->release();  // nothing stays registered, no function stays alive
      throw;
    }
  }();
  // This is the second way to fail: the engine returns an error instead of throwing. The catch
  // above does not see it, so the callbacks are released here as well.
  if (!added.hasValue()) {
    kept->release();
    throw engineError(info.Env(), added.error());
  }
  // Indexing the map creates an empty pointer for a new id, hence the null test before release. If
  // the engine accepted an id that already had an entry, the earlier callbacks are released and
  // replaced. Doing this only after success keeps the old entry intact when a registration is
  // refused.
  auto& slot = assetSourceCallbacks[id];
  if (slot) slot->release();
  slot = std::move(kept);
  return info.Env().Undefined();
}

// Removes a source of any kind. If the engine refuses, unwrapOrThrow leaves the method before the
// map is touched, so the callbacks of a source that is still registered stay alive. Local sources
// never get an entry in assetSourceCallbacks, so finding none is normal.
Napi::Value EngineWrapper::RemoveAssetSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  const std::string id = toString(info[0]);
  unwrapOrThrow(info.Env(), api.removeAssetSource(id));
  // The engine has dropped the source: nothing calls its functions any more.
  if (auto found = assetSourceCallbacks.find(id); found != assetSourceCallbacks.end()) {
    found->second->release();
    assetSourceCallbacks.erase(found);
  }
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::FindAllAssetSources(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), api.findAllAssetSources());
}

namespace {

// The wildcard patterns of an optional argument: an array, else none.
std::optional<std::vector<std::string>> optionalMatcher(const Napi::CallbackInfo& info, std::size_t index) {
  // A missing argument or one of another type gives nullopt rather than an error. An empty array
  // is different: it gives a present but empty list.
  if (!hasArgument(info, index, Arg::Array)) return std::nullopt;
  std::vector<std::string> patterns;
  const Napi::Array array = info[index].As<Napi::Array>();
  for (std::uint32_t i = 0; i < array.Length(); ++i) patterns.push_back(array.Get(i).As<Napi::String>().Utf8Value());
  return patterns;
}

Napi::Object nameUrlToNapiValue(Napi::Env env, const std::string& name, const std::string& url) {
  Napi::Object object = Napi::Object::New(env);
  object.Set("name", stringToNapiValue(env, name));
  object.Set("url", stringToNapiValue(env, url));
  return object;
}

}  // namespace

// Only the document is required. A second argument that is not a string is treated as absent, so a
// call with (json, undefined, patterns) still has its patterns read from the third position.
Napi::Value EngineWrapper::AddLocalAssetSourceFromJSONString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "JSON string expected");
  std::optional<std::string> basePath;
  if (hasArgument(info, 1, Arg::String)) basePath = toString(info[1]);
  const std::string id =
      unwrapOrThrow(info.Env(), api.addLocalAssetSourceFromJSONString(toString(info[0]), basePath,
                                                                      optionalMatcher(info, 2)));
  return stringToNapiValue(info.Env(), id);
}

// The patterns are the second argument here, not the third as in
// AddLocalAssetSourceFromJSONString, because there is no base path. The promise settles through
// the completion handed to the engine and yields the id string.
Napi::Value EngineWrapper::AddLocalAssetSourceFromJSONURI(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "JSON URI expected");
  const std::string uri = toString(info[0]);
  auto matcher = optionalMatcher(info, 1);
  PromiseCall<std::string> call(info.Env(), "AddLocalAssetSourceFromJSONURI");
  api.addLocalAssetSourceFromJSONURI(uri, std::move(matcher), call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::AddAssetToSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object}, "Source ID and asset expected");
  const std::string id = toString(info[0]);
  // The asset is converted before the PromiseCall exists, so a malformed asset throws directly
  // from the call instead of rejecting a promise.
  const qor::assets::AssetDefinition asset = napiValueToAssetDefinition(info.Env(), info[1].As<Napi::Object>());
  PromiseCall<void> call(info.Env(), "AddAssetToSource");
  api.addAssetToSource(id, asset, call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::RemoveAssetFromSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Source ID and asset ID expected");
  PromiseCall<void> call(info.Env(), "RemoveAssetFromSource");
  api.removeAssetFromSource(toString(info[0]), toString(info[1]), call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::AssetSourceContentsChanged(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  return undefinedResult(info.Env(), api.assetSourceContentsChanged(toString(info[0])));
}

Napi::Value EngineWrapper::GetAssetSourceGroups(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  PromiseCall<std::vector<std::string>> call(info.Env(), "GetAssetSourceGroups");
  // The lambda captures nothing and takes its environment as a parameter, because info is valid
  // only while this native call runs and the completion may come later.
  api.getAssetSourceGroups(toString(info[0]), call.completionWith([](Napi::Env env, const std::vector<std::string>& groups) {
    return stringsToNapiArray(env, groups);
  }));
  return call.promise();
}

Napi::Value EngineWrapper::GetAssetSourceLicense(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  const auto license = unwrapOrThrow(info.Env(), api.getAssetSourceLicense(toString(info[0])));
  return nameUrlToNapiValue(info.Env(), license.name, license.url);
}

Napi::Value EngineWrapper::GetAssetSourceCredits(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  const auto credits = unwrapOrThrow(info.Env(), api.getAssetSourceCredits(toString(info[0])));
  return nameUrlToNapiValue(info.Env(), credits.name, credits.url);
}

Napi::Value EngineWrapper::GetAssetSourceSupportedMimeTypes(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Source ID expected");
  return stringsToNapiArray(info.Env(), unwrapOrThrow(info.Env(), api.getAssetSourceSupportedMimeTypes(toString(info[0]))));
}

}  // namespace dravik_native
