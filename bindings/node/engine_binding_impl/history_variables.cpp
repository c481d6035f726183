// History handles and the variables of text templates.
#include <string>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::CreateHistory(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return Napi::Number::New(info.Env(), api.createHistory());
}

Napi::Value EngineWrapper::DestroyHistory(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "History ID expected");
  return undefinedResult(info.Env(), api.destroyHistory(toId(info[0], "the history id")));
}

Napi::Value EngineWrapper::FindAllVariables(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), api.findAllVariables());
}

Napi::Value EngineWrapper::RemoveVariable(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Variable key expected");
  return undefinedResult(info.Env(), api.removeVariable(toString(info[0])));
}

Napi::Value EngineWrapper::ReferencesAnyVariables(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.referencesAnyVariables(blockArgument(info)));
}

}  // namespace dravik_native
