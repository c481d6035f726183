// The state a host reports for a block it provides content for: ready,
// pending with a progress, or failed with an error type.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetState(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockStateToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getState(block)));
}

Napi::Value EngineWrapper::SetState(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and state object expected");
  const Block block = toBlock(info[0]);
  // Converted before the engine is called: an unknown type warns even when
  // the engine then refuses the block.
  const qor::BlockState state = blockStateFromNapiValue(info[1].As<Napi::Object>());
  return undefinedResult(info.Env(), api.setState(block, state));
}

}  // namespace dravik_native
