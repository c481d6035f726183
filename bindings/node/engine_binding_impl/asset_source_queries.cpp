// Searching and fetching the assets of a source, applying them through it,
// and the subscriptions to sources added, removed and updated.
#include <optional>
#include <string>

#include "api/asset_types.h"
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace assets = qor::assets;

// The pattern of the promise methods here: get the engine, check the arguments, convert them, and
// then create the PromiseCall. Missing engines and bad input therefore throw straight to the
// caller, before a promise exists that would have to be settled.
Napi::Value EngineWrapper::FindAssetSourceAssets(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object}, "Source ID and query expected");
  const std::string id = toString(info[0]);
  const assets::FindAssetsQuery query = napiValueToFindAssetsQuery(info.Env(), info[1].As<Napi::Object>());
  PromiseCall<assets::FindAssetsResult> call(info.Env(), "FindAssetSourceAssets");
  // completionWith takes the function that turns the engine's result into a JavaScript value, so
  // the page is converted when the search completes and not in this call.
  api.findAssetSourceAssets(id, query, call.completionWith(findAssetsResultToNapiValue));
  return call.promise();
}

Napi::Value EngineWrapper::FetchAssetSourceAsset(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Source ID and asset ID expected");
  assets::FetchAssetQuery query;
  // The options object is optional, which is why checkArguments above doesn't list it. A "locale"
  // that is no string is ignored, and the query keeps its default.
  if (hasArgument(info, 2, Arg::Object)) {
    const Napi::Object options = info[2].As<Napi::Object>();
    if (options.Has("locale") && options.Get("locale").IsString()) query.locale = toString(options.Get("locale"));
  }
  PromiseCall<std::optional<assets::FindAssetResult>> call(info.Env(), "FetchAssetSourceAsset");
  api.fetchAssetSourceAsset(toString(info[0]), toString(info[1]), query,
                            call.completionWith([](Napi::Env env, const std::optional<assets::FindAssetResult>& found) {
                              // Finding no asset is an ordinary outcome and becomes JavaScript
                              // null, so a host has to test for null before it reads the result.
                              return found ? Napi::Value(findAssetResultToNapiValue(env, *found)) : env.Null();
                            }));
  return call.promise();
}

Napi::Value EngineWrapper::ApplyAssetSourceAsset(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object}, "Source ID and asset result object expected");
  const std::string id = toString(info[0]);
  // The host passes the whole asset object, not just its id, and it is rebuilt as a struct here. A
  // payload that can't be read throws at this point, before the engine is asked to apply anything.
  const assets::FindAssetResult asset = napiValueToFindAssetResult(info.Env(), info[1]);
  PromiseCall<qor::Block> call(info.Env(), "ApplyAssetSourceAsset");
  api.applyAssetSourceAsset(id, asset, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ApplyAssetSourceAssetToBlock(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object, Arg::Number}, "Source ID, asset result object, and block ID expected");
  const std::string id = toString(info[0]);
  const assets::FindAssetResult asset = napiValueToFindAssetResult(info.Env(), info[1]);
  const Block block = toBlock(info[2]);
  // The caller already named the block, so this promise carries no value, whereas
  // ApplyAssetSourceAsset yields the block the engine reports.
  PromiseCall<void> call(info.Env(), "ApplyAssetSourceAssetToBlock");
  api.applyAssetSourceAssetToBlock(id, asset, block, call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ApplyAssetSourceProperty(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Object, Arg::Object},
                 "Source ID, asset result object, and property object expected");
  const std::string id = toString(info[0]);
  const assets::FindAssetResult asset = napiValueToFindAssetResult(info.Env(), info[1]);
  // The property's "type" decides which struct the engine receives: {type: "float", property:
  // "blur", value: 0.5} arrives as a float property. With an unknown type it arrives as a string
  // property with empty values.
  const assets::AssetProperty property = napiValueToAssetProperty(info.Env(), info[2].As<Napi::Object>());
  PromiseCall<void> call(info.Env(), "ApplyAssetSourceProperty");
  api.applyAssetSourceProperty(id, asset, property, call.completionByReference());
  return call.promise();
}

// No source id is taken here or in DefaultApplyAssetToBlock: these two call the engine's default
// apply functions directly, without going through a source.
Napi::Value EngineWrapper::DefaultApplyAsset(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Object}, "Asset result object expected");
  const assets::FindAssetResult asset = napiValueToFindAssetResult(info.Env(), info[0]);
  PromiseCall<qor::Block> call(info.Env(), "DefaultApplyAsset");
  api.defaultApplyAsset(asset, call.completionByReference());
  return call.promise();
}

Napi::Value EngineWrapper::DefaultApplyAssetToBlock(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Object, Arg::Number}, "Asset result object and block ID expected");
  const assets::FindAssetResult asset = napiValueToFindAssetResult(info.Env(), info[0]);
  // The block id is converted before the PromiseCall is made, so a failure in toBlock can't leave
  // a promise pending.
  const Block block = toBlock(info[1]);
  PromiseCall<void> call(info.Env(), "DefaultApplyAssetToBlock");
  api.defaultApplyAssetToBlock(asset, block, call.completionByReference());
  return call.promise();
}

namespace {

using SubscribeToSources = qor::Subscription (qor::QOR::*)(std::function<void(const std::string&)>);

// One subscription kind: the callback hears each source id in a later turn
// of the event loop, after the update that delivered it.
Napi::Value subscribeToSources(qor::QOR& api, const Napi::CallbackInfo& info,
                                      SubscribeToSources subscribe, const char* resourceName,
                                      std::map<std::uint32_t, std::shared_ptr<JsChannel>>& subscriptions) {
  checkArguments(info, {Arg::Function}, "Callback expected");
  auto channel = JsChannel::create(info.Env(), info[0].As<Napi::Function>(), resourceName);
  // The engine's callback holds a plain pointer, while ownership of the channel goes to the
  // subscriptions map below. An entry must therefore stay in the map for as long as the engine may
  // still call this callback.
  const qor::Subscription id = (api.*subscribe)([channel = channel.get()](const std::string& sourceId) {
    // What the callback throws reaches the host as an uncaught exception.
    channel->nonBlockingCall([sourceId](Napi::Env env, Napi::Function callback) {
      callback.Call(env.Undefined(), {stringToNapiValue(env, sourceId)});
    });
  });
  // Indexing the map creates an empty slot for a new id. If the id is already there, its old
  // channel is cancelled before being replaced. The three subscription kinds share this one map,
  // so an id stands for one subscription whatever its kind.
  auto& slot = subscriptions[id];
  if (slot) slot->cancel();
  slot = std::move(channel);
  return Napi::Number::New(info.Env(), id);
}

}  // namespace

// The three subscribe methods differ just in the engine member function and the resource name they
// pass. Both the engine lookup and the argument check happen before a channel is created.
Napi::Value EngineWrapper::SubscribeToAssetSourceAdded(const Napi::CallbackInfo& info) {
  return subscribeToSources(engineOrThrow(info.Env()), info, &qor::QOR::subscribeToAssetSourceAdded,
                            "AssetSourceAddedCallback", subscriptions);
}

Napi::Value EngineWrapper::SubscribeToAssetSourceRemoved(const Napi::CallbackInfo& info) {
  return subscribeToSources(engineOrThrow(info.Env()), info, &qor::QOR::subscribeToAssetSourceRemoved,
                            "AssetSourceRemovedCallback", subscriptions);
}

Napi::Value EngineWrapper::SubscribeToAssetSourceUpdated(const Napi::CallbackInfo& info) {
  return subscribeToSources(engineOrThrow(info.Env()), info, &qor::QOR::subscribeToAssetSourceUpdated,
                            "AssetSourceUpdatedCallback", subscriptions);
}

}  // namespace dravik_native
