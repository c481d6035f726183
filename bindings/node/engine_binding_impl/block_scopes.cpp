// Scopes and the editing role: the block's own scope flags and the decision
// through the facade, the engine-wide scope states on the settings record,
// and the role by name.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kBlockAndScope = "Block ID and scope expected";

const char* globalScopeStateToString(qor::types::GlobalScopeState state) {
  switch (static_cast<std::uint32_t>(state)) {
    case 1: return "Deny";
    case 2: return "Defer";
    default: return "Allow";
  }
}

}  // namespace

Napi::Value EngineWrapper::FindAllScopes(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), api.findAllScopes());
}

Napi::Value EngineWrapper::GetGlobalScope(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Scope key expected");
  const std::string key = toString(info[0]);
  return stringToNapiValue(info.Env(), globalScopeStateToString(unwrapOrThrow(info.Env(), api.getGlobalScope(key))));
}

Napi::Value EngineWrapper::SetGlobalScope(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Scope key and value expected");
  const std::string key = toString(info[0]);
  const auto state =
      static_cast<qor::types::GlobalScopeState>(globalScopeStateFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setGlobalScope(key, state));
}

Napi::Value EngineWrapper::IsScopeEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, kBlockAndScope);
  const Block block = toBlock(info[0]);
  return booleanResult(info.Env(), api.isScopeEnabled(block, toString(info[1])));
}

Napi::Value EngineWrapper::SetScopeEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String, Arg::Boolean}, "Block ID, scope, and enabled expected");
  const Block block = toBlock(info[0]);
  const std::string scope = toString(info[1]);
  return undefinedResult(info.Env(), api.setScopeEnabled(block, scope, toBool(info[2])));
}

Napi::Value EngineWrapper::IsAllowedByScope(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, kBlockAndScope);
  const Block block = toBlock(info[0]);
  return booleanResult(info.Env(), api.isAllowedByScope(block, toString(info[1])));
}

Napi::Value EngineWrapper::GetRole(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringToNapiValue(info.Env(), api.getRole());
}

Napi::Value EngineWrapper::SetRole(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Role expected");
  return undefinedResult(info.Env(), api.setRole(toString(info[0])));
}

}  // namespace dravik_native
