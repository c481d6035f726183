// Whether the engine's compute context can render in Display P3.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

Napi::Value EngineWrapper::SupportsP3(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return Napi::Boolean::New(info.Env(), unwrapOrThrow(info.Env(), api.supportsP3()));
}

}  // namespace dravik_native
