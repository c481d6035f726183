// Creating effect and blur blocks by type (a short name is completed to the
// full type key by the engine).
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::CreateEffect(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Effect type expected");
  return blockResult(info.Env(), api.createEffect(toString(info[0])));
}

Napi::Value EngineWrapper::CreateBlur(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Blur type expected");
  return blockResult(info.Env(), api.createBlur(toString(info[0])));
}

}  // namespace dravik_native
