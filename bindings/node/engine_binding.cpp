// The module entry, the class VantorEngine, createEngine and the engine
// object's lifecycle (update, dispose, destruction).
#include "bindings/node/engine_binding.h"

#include <any>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/settings_types.h"
#include "bindings/node/engine_binding_impl/conventions.h"
#include "bindings/node/engine_binding_impl/host_asset_source_bridge.h"

namespace dravik_native {

namespace {

using Member = Napi::Value (EngineWrapper::*)(const Napi::CallbackInfo&);

struct MethodRow {
  const char* name;
  Member member;
};

constexpr MethodRow kMethodTable[] = {
#include "bindings/node/engine_binding_impl/method_table.inc"
};
static_assert(std::size(kMethodTable) == 576, "the class has 576 methods");

// What the module keeps per JavaScript environment (the main thread and every
// worker thread that loads the module): the class, so that createEngine of
// each environment instantiates that environment's class.
struct ModuleData {
  Napi::FunctionReference engineConstructor;
  // True only while createEngine makes its instance: an instance made any
  // other way (new, a derived class) is refused.
  bool makingEngine = false;
};

constexpr const char* kMadeWithNew =
    "VantorEngine cannot be made with new: an engine comes from createEngine(basePath, renderDevice)";

// Marks the module data of the environment while createEngine makes an
// instance.
class MakingEngine {
 public:
  explicit MakingEngine(ModuleData& data) : data_(data) { data_.makingEngine = true; }
  ~MakingEngine() { data_.makingEngine = false; }
  MakingEngine(const MakingEngine&) = delete;
  MakingEngine& operator=(const MakingEngine&) = delete;

 private:
  ModuleData& data_;
};


qor::QORResult<std::unique_ptr<qor::QOR>> createWith(qor::compute::ContextType type,
                                                     const qor::settings::QORSettings& settings) {
  // The offscreen contexts take the size of their surface.
  std::any surfaceSize = std::tuple<std::uint32_t, std::uint32_t>(1, 1);
  return qor::QOR::createEngine(type, std::move(surfaceSize), qor::audio::AudioContextType::Offline, settings);
}

}  // namespace

Napi::Object EngineWrapper::Init(Napi::Env env, Napi::Object exports) {
  std::vector<Napi::ClassPropertyDescriptor<EngineWrapper>> methods;
  methods.reserve(std::size(kMethodTable));
  for (const auto& row : kMethodTable) {
    if (row.member == nullptr) continue;
    methods.push_back(InstanceMethod(row.name, &EngineWrapper::Invoke, napi_default, const_cast<MethodRow*>(&row)));
  }
  Napi::Function cls = DefineClass(env, "VantorEngine", methods);

  auto* data = new ModuleData{Napi::Persistent(cls)};
  // Node frees the reference itself when the environment ends.
  data->engineConstructor.SuppressDestruct();
  env.SetInstanceData<ModuleData>(data);

  exports.Set("VantorEngine", cls);
  exports.Set("createEngine", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                return callMethod(info.Env(), "createEngine", [&] { return CreateEngine(info); });
              }));
  return exports;
}

Napi::Value CreateEngine(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  qor::settings::QORSettings settings;
  if (info.Length() >= 1 && info[0].IsString()) settings.basePath = info[0].As<Napi::String>().Utf8Value();

  std::string device = "auto";
  if (info.Length() >= 2 && !info[1].IsUndefined() && !info[1].IsNull()) {
    if (!info[1].IsString()) {
      throw argumentError(env,
                          "createEngine: second argument must be a render device string ('auto', 'gpu', or 'cpu')");
    }
    device = info[1].As<Napi::String>().Utf8Value();
  }
  if (device != "auto" && device != "gpu" && device != "cpu") {
    throw moduleError(env, qor::ErrorId::BINDING_RENDER_DEVICE_INVALID,
                      "Invalid renderDevice '" + device + "'. Must be one of: 'auto', 'gpu', 'cpu'.");
  }

  // "gpu" and "auto" try the offscreen GPU context first; "auto" falls back
  // to the CPU context.
  using qor::compute::ContextType;
  auto created = createWith(device == "cpu" ? ContextType::OffscreenCPU : ContextType::OffscreenEGL, settings);
  if (!created.hasValue() && device == "gpu") {
    Napi::Error error = Napi::Error::New(env, "Could not create a GPU render context: " + created.error().getMessage());
    error.Set("code", Napi::String::New(env, std::string(created.error().id())));
    throw error;
  }
  if (!created.hasValue() && device == "auto") created = createWith(ContextType::OffscreenCPU, settings);
  if (!created.hasValue()) throw engineError(env, created.error());
  // Owned here until the instance takes it, so a failure below destroys it.
  std::unique_ptr<qor::QOR> facade = std::move(*created);

  auto* data = env.GetInstanceData<ModuleData>();
  if (data == nullptr) {
    throw catalogueError(env, qor::ErrorId::BINDING_NODE_NOT_INITIALIZED);
  }
  Napi::EscapableHandleScope scope(env);
  Napi::Object instance = [&] {
    MakingEngine making(*data);
    return data->engineConstructor.New({});
  }();
  EngineWrapper::Unwrap(instance)->engine = std::move(facade);
  return scope.Escape(instance);
}

EngineWrapper::EngineWrapper(const Napi::CallbackInfo& info) : Napi::ObjectWrap<EngineWrapper>(info) {
  const auto* data = info.Env().GetInstanceData<ModuleData>();
  if (data == nullptr || !data->makingEngine) throw argumentError(info.Env(), kMadeWithNew);
}

Napi::Value EngineWrapper::Invoke(const Napi::CallbackInfo& info) {
  const auto& row = *static_cast<const MethodRow*>(info.Data());
  EngineLife::Call inside(life);
  return callMethod(info.Env(), row.name, [&] { return (this->*row.member)(info); }, &life);
}

EngineWrapper::~EngineWrapper() { releaseEngine(); }

qor::QOR& EngineWrapper::engineOrThrow(Napi::Env env) {
  if (!engine) throw moduleError(env, qor::ErrorId::BINDING_ENGINE_DISPOSED, kDisposedMessage);
  return *engine;
}

namespace {

// What the engine object holds for its engine, taken out of it at dispose
// and released together, in this order.
struct EngineHoldings {
  std::unique_ptr<qor::QOR> engine;
  std::map<std::uint32_t, std::shared_ptr<JsChannel>> subscriptions;
  std::map<std::string, std::shared_ptr<AssetSourceCallbacks>> assetSourceCallbacks;
  std::shared_ptr<JsChannel> uriResolverAsync;
  std::shared_ptr<UnansweredResolutions> unansweredResolutions;

  void release() {
    if (engine) {
      // Cancel in the engine while it exists; the thread-safe functions go
      // only once nothing can call them any more.
      for (const auto& entry : subscriptions) (void)engine->unsubscribe(entry.first);
      engine.reset();
    }
    for (auto& entry : subscriptions) {
      if (entry.second) entry.second->cancel();
    }
    subscriptions.clear();
    for (auto& entry : assetSourceCallbacks) entry.second->release();
    assetSourceCallbacks.clear();
    if (uriResolverAsync) uriResolverAsync->release();
    uriResolverAsync.reset();
    // What still waits on the host's resolver is answered as the engine's
    // end, now that nothing in the engine waits for it.
    if (unansweredResolutions) unansweredResolutions->dropAll();
  }
};

}  // namespace

void EngineWrapper::releaseEngine() {
  auto held = std::make_shared<EngineHoldings>();
  held->engine = std::move(engine);
  held->subscriptions = std::exchange(subscriptions, {});
  held->assetSourceCallbacks = std::exchange(assetSourceCallbacks, {});
  held->uriResolverAsync = std::exchange(uriResolverAsync, nullptr);
  held->unansweredResolutions = unansweredResolutions;
  // Engine code that called the JavaScript which disposes finishes first:
  // the engine object may be gone by then, what it held is not.
  life->end([held] { held->release(); });
}

Napi::Value EngineWrapper::Update(const Napi::CallbackInfo& info) {
  if (!engine) return Napi::Boolean::New(info.Env(), false);
  return Napi::Boolean::New(info.Env(), engine->update());
}

Napi::Value EngineWrapper::Dispose(const Napi::CallbackInfo& info) {
  life->markDisposed();
  releaseEngine();
  return info.Env().Undefined();
}

}  // namespace dravik_native

namespace {
Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  return dravik_native::EngineWrapper::Init(env, exports);
}
}  // namespace

NODE_API_MODULE(vantor, InitModule)
