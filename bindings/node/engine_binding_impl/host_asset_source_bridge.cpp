#include "bindings/node/engine_binding_impl/host_asset_source_bridge.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "api/asset_types.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

namespace assets = qor::assets;

void writeWarning(const std::string& what, const std::string& message) {
  std::fprintf(stderr, "[dravik_native] Warning: %s: %s\n", what.c_str(), message.c_str());
}

void AssetSourceCallbacks::release() {
  for (auto& channel : channels) {
    if (channel) channel->release();
  }
  channels.clear();
  getSupportedMimeTypes.reset();
}

namespace {

bool isObjectOrFunction(const Napi::Value& value) {
  return value.Type() == napi_object || value.Type() == napi_function;
}

// The text of a thrown value: its string "message", else empty.
std::string thrownText(const Napi::Error& error) {
  Napi::Value value = error.Value();
  if (!value.IsEmpty() && isObjectOrFunction(value)) {
    const Napi::Object object = value.As<Napi::Object>();
    if (object.Has("message") && object.Get("message").IsString()) {
      return object.Get("message").As<Napi::String>().Utf8Value();
    }
  }
  return {};
}

qor::Error callbackThrew(const char* operation, const std::string& message) {
  return qor::makeError(qor::ErrorId::BINDING_HOST_CALLBACK_THREW,
                        {{"operation", std::string(operation)}, {"message", message}});
}

// One open request of the engine to a host function, answered once.
template <typename T>
class Request {
 public:
  using Done = std::function<void(const qor::QORResult<T>&)>;
  Request(const char* operation, Done done, std::shared_ptr<EngineLife> life)
      : operation_(operation), done_(std::move(done)), life_(std::move(life)) {}

  bool answered() const { return answered_; }
  void warnAnsweredAgain() const {
    writeWarning(operation_, "the result handler was called again after the request was answered; ignored");
  }
  void answer(const qor::QORResult<T>& result) {
    if (answered_) return warnAnsweredAgain();
    answered_ = true;
    Done done = std::move(done_);
    done_ = nullptr;
    // After dispose nothing reaches the engine any more; the engine goes on
    // from here as inside any of its methods.
    if (!life_->alive() || !done) return;
    EngineLife::Call inside(life_);
    done(result);
  }
  const char* operation() const { return operation_; }

 private:
  const char* operation_;
  Done done_;
  std::shared_ptr<EngineLife> life_;
  bool answered_ = false;
};

using Arguments = std::function<std::vector<napi_value>(Napi::Env)>;

// The result handler of one request: the error of argument 0, else the
// value `read` takes from the call.
template <typename T, typename Read>
Napi::Function resultHandler(Napi::Env env, const std::shared_ptr<Request<T>>& request, Read read) {
  const std::string name = std::string(request->operation()) + "ResultCb";
  return Napi::Function::New(
      env,
      [request, read](const Napi::CallbackInfo& info) -> Napi::Value {
        return enterFromJavaScript(info.Env(), [&] {
          if (request->answered()) {
            request->warnAnsweredAgain();
            return info.Env().Undefined();
          }
          const std::string error = info.Length() > 0 ? napiValueToErrorMessage(info[0]) : std::string();
          if (!error.empty()) {
            request->answer(qor::makeError(qor::ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", error}}));
          } else {
            // A value that cannot be read throws to the caller; the request
            // stays open.
            request->answer(read(info));
          }
          return info.Env().Undefined();
        });
      },
      name);
}

// Queues the call of a host function that answers through a result handler.
template <typename T, typename Read>
void queueRequest(const std::shared_ptr<JsChannel>& channel, const std::shared_ptr<Request<T>>& request,
                  Arguments arguments, Read read) {
  channel->blockingCall([request, arguments = std::move(arguments), read](Napi::Env env, Napi::Function function) {
    try {
      std::vector<napi_value> values = arguments(env);
      values.push_back(resultHandler<T>(env, request, read));
      function.Call(env.Undefined(), values);
    } catch (const Napi::Error& error) {
      request->answer(callbackThrew(request->operation(), thrownText(error)));
    } catch (const std::exception& failure) {
      request->answer(callbackThrew(request->operation(), failure.what()));
    }
  });
}

// Queues the call of a host function that answers by returning (or by the
// promise it returns): a throw or a rejection is the error.
void queueChange(const std::shared_ptr<JsChannel>& channel, const std::shared_ptr<Request<void>>& request,
                 Arguments arguments) {
  channel->blockingCall([request, arguments = std::move(arguments)](Napi::Env env, Napi::Function function) {
    try {
      Napi::Value returned = function.Call(env.Undefined(), arguments(env));
      if (!returned.IsPromise()) return request->answer(qor::QORResult<void>());
      Napi::Object promise = returned.As<Napi::Object>();
      auto resolved = Napi::Function::New(env, [request](const Napi::CallbackInfo& info) -> Napi::Value {
        return enterFromJavaScript(info.Env(), [&] {
          request->answer(qor::QORResult<void>());
          return info.Env().Undefined();
        });
      });
      auto rejected = Napi::Function::New(env, [request](const Napi::CallbackInfo& info) -> Napi::Value {
        return enterFromJavaScript(info.Env(), [&] {
          std::string text = info.Length() > 0 ? napiValueToErrorMessage(info[0]) : std::string();
          request->answer(callbackThrew(request->operation(), text));
          return info.Env().Undefined();
        });
      });
      promise.Get("then").As<Napi::Function>().Call(promise, {resolved, rejected});
    } catch (const Napi::Error& error) {
      request->answer(callbackThrew(request->operation(), thrownText(error)));
    } catch (const std::exception& failure) {
      request->answer(callbackThrew(request->operation(), failure.what()));
    }
  });
}

// The function under `key` when it is one.
std::optional<Napi::Function> functionKey(const Napi::Object& config, const char* key) {
  if (!config.Has(key)) return std::nullopt;
  Napi::Value value = config.Get(key);
  if (!value.IsFunction()) return std::nullopt;
  return value.As<Napi::Function>();
}

template <typename Record>
std::optional<Record> nameUrlKey(const Napi::Object& config, const char* key) {
  if (!config.Has(key) || config.Get(key).Type() != napi_object) return std::nullopt;
  const Napi::Object object = config.Get(key).As<Napi::Object>();
  Record record;
  if (object.Has("name")) record.name = object.Get("name").As<Napi::String>().Utf8Value();
  if (object.Has("url") && object.Get("url").IsString()) record.url = object.Get("url").As<Napi::String>().Utf8Value();
  return record;
}

std::vector<std::string> callSupportedMimeTypes(const Napi::FunctionReference& reference) {
  std::vector<std::string> list;
  Napi::Env env = reference.Env();
  Napi::HandleScope scope(env);
  try {
    Napi::Value returned = reference.Value().Call(env.Undefined(), {});
    if (!returned.IsArray()) return list;
    const Napi::Array array = returned.As<Napi::Array>();
    for (std::uint32_t i = 0; i < array.Length(); ++i) list.push_back(array.Get(i).As<Napi::String>().Utf8Value());
  } catch (const Napi::Error& error) {
    writeWarning("getSupportedMimeTypes", error.Message());
  } catch (const std::exception& failure) {
    writeWarning("getSupportedMimeTypes", failure.what());
  }
  return list;
}

// What every queued key shares: its channel and the engine's life.
struct Bridge {
  Napi::Env env;
  const Napi::Object& config;
  std::shared_ptr<EngineLife> life;
  AssetSourceCallbacks& kept;

  std::shared_ptr<JsChannel> channel(const char* key) {
    std::optional<Napi::Function> function = functionKey(config, key);
    if (!function) return nullptr;
    auto made = JsChannel::create(env, *function, key);
    kept.channels.push_back(made);
    return made;
  }
};

}  // namespace

namespace {

void bridgeQueries(Bridge& bridge, qor::HostAssetSourceFunctions& functions) {
  if (auto channel = bridge.channel("findAssets")) {
    functions.findAssets = [life = bridge.life, channel](const assets::FindAssetsQuery& query, auto done) {
      auto request = std::make_shared<Request<assets::FindAssetsResult>>("findAssets", std::move(done), life);
      queueRequest(
          channel, request,
          [query](Napi::Env env) { return std::vector<napi_value>{findAssetsQueryToNapiValue(env, query)}; },
          [](const Napi::CallbackInfo& info) -> qor::QORResult<assets::FindAssetsResult> {
            if (info.Length() < 2) return assets::FindAssetsResult{};
            return napiValueToFindAssetsResult(info.Env(), info[1]);
          });
    };
  }
  if (auto channel = bridge.channel("fetchAsset")) {
    functions.fetchAsset = [life = bridge.life, channel](const std::string& id, const assets::FetchAssetQuery& query, auto done) {
      auto request = std::make_shared<Request<std::optional<assets::FindAssetResult>>>("fetchAsset", std::move(done), life);
      queueRequest(
          channel, request,
          [id, locale = query.locale](Napi::Env env) {
            Napi::Object options = Napi::Object::New(env);
            options.Set("locale", stringToNapiValue(env, locale));
            return std::vector<napi_value>{stringToNapiValue(env, id), options};
          },
          [](const Napi::CallbackInfo& info) -> qor::QORResult<std::optional<assets::FindAssetResult>> {
            if (info.Length() < 2 || !isObjectOrFunction(info[1])) return std::optional<assets::FindAssetResult>();
            return std::optional<assets::FindAssetResult>(napiValueToFindAssetResult(info.Env(), info[1]));
          });
    };
  }
  if (auto channel = bridge.channel("getGroups")) {
    functions.getGroups = [life = bridge.life, channel](auto done) {
      auto request = std::make_shared<Request<std::vector<std::string>>>("getGroups", std::move(done), life);
      queueRequest(
          channel, request, [](Napi::Env) { return std::vector<napi_value>{}; },
          [](const Napi::CallbackInfo& info) -> qor::QORResult<std::vector<std::string>> {
            std::vector<std::string> groups;
            if (info.Length() < 2 || !info[1].IsArray()) return groups;
            const Napi::Array array = info[1].As<Napi::Array>();
            for (std::uint32_t i = 0; i < array.Length(); ++i) {
              groups.push_back(array.Get(i).As<Napi::String>().Utf8Value());
            }
            return groups;
          });
    };
  }
}

void bridgeApplying(Bridge& bridge, qor::HostAssetSourceFunctions& functions) {
  const auto succeed = [](const Napi::CallbackInfo&) { return qor::QORResult<void>(); };
  if (auto channel = bridge.channel("applyAsset")) {
    functions.applyAsset = [life = bridge.life, channel](const assets::FindAssetResult& asset, auto done) {
      auto request = std::make_shared<Request<qor::Block>>("applyAsset", std::move(done), life);
      queueRequest(
          channel, request,
          [asset](Napi::Env env) { return std::vector<napi_value>{findAssetResultToNapiValue(env, asset)}; },
          [](const Napi::CallbackInfo& info) -> qor::QORResult<qor::Block> {
            if (info.Length() < 2 || !info[1].IsNumber()) return qor::Block{0};
            return info[1].As<Napi::Number>().Uint32Value();
          });
    };
  }
  if (auto channel = bridge.channel("applyAssetToBlock")) {
    functions.applyAssetToBlock = [life = bridge.life, channel, succeed](const assets::FindAssetResult& asset, qor::Block block,
                                                             auto done) {
      auto request = std::make_shared<Request<void>>("applyAssetToBlock", std::move(done), life);
      queueRequest(
          channel, request,
          [asset, block](Napi::Env env) {
            return std::vector<napi_value>{findAssetResultToNapiValue(env, asset), blockToNapiValue(env, block)};
          },
          succeed);
    };
  }
  if (auto channel = bridge.channel("applyAssetProperty")) {
    functions.applyAssetProperty = [life = bridge.life, channel, succeed](const assets::FindAssetResult& asset,
                                                              const assets::AssetProperty& property, auto done) {
      auto request = std::make_shared<Request<void>>("applyAssetProperty", std::move(done), life);
      queueRequest(
          channel, request,
          [asset, property](Napi::Env env) {
            return std::vector<napi_value>{findAssetResultToNapiValue(env, asset),
                                           assetPropertyToNapiValue(env, property)};
          },
          succeed);
    };
  }
}

void bridgeChanges(Bridge& bridge, qor::HostAssetSourceFunctions& functions) {
  if (auto channel = bridge.channel("addAsset")) {
    functions.addAsset = [life = bridge.life, channel](const assets::AssetDefinition& asset, auto done) {
      queueChange(channel, std::make_shared<Request<void>>("addAsset", std::move(done), life), [asset](Napi::Env env) {
        return std::vector<napi_value>{assetDefinitionToNapiValue(env, asset)};
      });
    };
  }
  if (auto channel = bridge.channel("removeAsset")) {
    functions.removeAsset = [life = bridge.life, channel](const std::string& id, auto done) {
      queueChange(channel, std::make_shared<Request<void>>("removeAsset", std::move(done), life),
                  [id](Napi::Env env) { return std::vector<napi_value>{stringToNapiValue(env, id)}; });
    };
  }
}

}  // namespace

qor::HostAssetSourceFunctions hostAssetSourceFunctions(Napi::Env env, const Napi::Object& config,
                                                       const std::shared_ptr<EngineLife>& life,
                                                       AssetSourceCallbacks& kept) {
  qor::HostAssetSourceFunctions functions;
  Bridge bridge{env, config, life, kept};
  bridgeQueries(bridge, functions);
  if (auto credits = nameUrlKey<assets::AssetResultCredits>(config, "credits")) {
    functions.credits = [record = *credits] { return record; };
  }
  if (auto license = nameUrlKey<assets::AssetResultLicense>(config, "license")) {
    functions.license = [record = *license] { return record; };
  }
  if (auto function = functionKey(config, "getSupportedMimeTypes")) {
    auto reference = std::make_shared<Napi::FunctionReference>(Napi::Persistent(*function));
    kept.getSupportedMimeTypes = reference;
    functions.getSupportedMimeTypes = [reference] { return callSupportedMimeTypes(*reference); };
  }
  bridgeApplying(bridge, functions);
  bridgeChanges(bridge, functions);
  return functions;
}

}  // namespace dravik_native
