// Shapes: the render block that gives a graphic its outline.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::CreateShape(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Shape type expected");
  // The engine completes a short name to the full type key.
  return blockResult(info.Env(), api.createShape(toString(info[0])));
}

Napi::Value EngineWrapper::SupportsShape(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.supportsShape(block));
}

Napi::Value EngineWrapper::GetShape(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getShape(block));
}

Napi::Value EngineWrapper::SetShape(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and shape ID expected");
  const Block block = toBlock(info[0]);
  const Block shape = toBlock(info[1]);
  return undefinedResult(info.Env(), api.setShape(block, shape));
}

}  // namespace dravik_native
