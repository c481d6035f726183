// Block lifecycle and search: create, copy and destroy blocks, test ids and
// find blocks in the scene.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

namespace blocks {

bool isLiveDesignBlock(qor::QOR& api, Block block) { return api.isValid(block); }

}  // namespace blocks

using namespace blocks;

Napi::Value EngineWrapper::Create(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Block type string expected");
  return blockResult(info.Env(), api.create(toString(info[0])));
}

Napi::Value EngineWrapper::CreateFill(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Fill type string expected");
  return blockResult(info.Env(), api.createFill(toString(info[0])));
}

Napi::Value EngineWrapper::Duplicate(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // Attached to the original's parent unless a real boolean false says not.
  const bool attachToParent = optionalBoolean(info, 1, true);
  return blockResult(info.Env(), api.duplicate(block, attachToParent));
}

Napi::Value EngineWrapper::Destroy(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.destroy(block));
}

Napi::Value EngineWrapper::IsValid(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, kBlockIdExpected);
  // A number that is no block id names no live block.
  if (!isBlockId(info[0].As<Napi::Number>().DoubleValue())) return Napi::Boolean::New(info.Env(), false);
  const Block block = toBlock(info[0]);
  return Napi::Boolean::New(info.Env(), isLiveDesignBlock(api, block));
}

Napi::Value EngineWrapper::FindAll(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return blocksToNapiArray(info.Env(), api.findAll());
}

Napi::Value EngineWrapper::FindAllPlaceholders(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return blocksToNapiArray(info.Env(), api.findAllPlaceholders());
}

Napi::Value EngineWrapper::FindAllUnused(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return blocksToNapiArray(info.Env(), api.findAllUnused());
}

Napi::Value EngineWrapper::FindByName(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Name string expected");
  return blocksToNapiArray(info.Env(), api.findByName(toString(info[0])));
}

Napi::Value EngineWrapper::FindByType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Type string expected");
  return blocksResult(info.Env(), api.findByType(toString(info[0])));
}

Napi::Value EngineWrapper::FindByKind(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Kind string expected");
  return blocksToNapiArray(info.Env(), api.findByKind(toString(info[0])));
}

Napi::Value EngineWrapper::GetCurrentPage(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block scene = blockArgument(info, "Scene block ID expected");
  const auto page = api.getCurrentPage(scene);
  // No scene or no page is an answer here, not a failure.
  if (!page.hasValue()) return info.Env().Null();
  return blockToNapiValue(info.Env(), *page);
}

}  // namespace dravik_native
