// The page duration source: which block's end is its page's end.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

// The page comes first and the block second. Both are plain numbers to the argument check, so it
// cannot notice a swapped pair; keep this order in step with the engine's parameters.
Napi::Value EngineWrapper::SupportsPageDurationSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Page ID and Block ID expected");
  return booleanResult(info.Env(), api.supportsPageDurationSource(toBlock(info[0]), toBlock(info[1])));
}

Napi::Value EngineWrapper::SetPageDurationSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Page ID and source block ID expected");
  return undefinedResult(info.Env(), api.setPageDurationSource(toBlock(info[0]), toBlock(info[1])));
}

// Removal names only the page, not the block that was its source.
Napi::Value EngineWrapper::RemovePageDurationSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block page = blockArgument(info, "Page ID expected");
  return undefinedResult(info.Env(), api.removePageDurationSource(page));
}

// The question is asked of the block alone: the caller gives no page, unlike in the support test
// and the setter.
Napi::Value EngineWrapper::IsPageDurationSource(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.isPageDurationSource(block));
}

}  // namespace dravik_native
