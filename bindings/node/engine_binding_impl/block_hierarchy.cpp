// Hierarchy and identity: parent and children, insertion into the block
// tree, the type key and the kind of a block.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetParent(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getParent(block));
}

Napi::Value EngineWrapper::GetChildren(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blocksResult(info.Env(), api.getChildren(block));
}

Napi::Value EngineWrapper::InsertChild(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number}, "Parent ID, child ID, and index expected");
  const Block parent = toBlock(info[0]);
  const Block child = toBlock(info[1]);
  const std::uint32_t index = toUint32(info[2], "index");
  return undefinedResult(info.Env(), api.insertChild(parent, child, index));
}

Napi::Value EngineWrapper::AppendChild(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Parent ID and child ID expected");
  const Block parent = toBlock(info[0]);
  const Block child = toBlock(info[1]);
  return undefinedResult(info.Env(), api.appendChild(parent, child));
}

Napi::Value EngineWrapper::GetType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringResult(info.Env(), api.getType(block));
}

Napi::Value EngineWrapper::GetKind(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return stringResult(info.Env(), api.getKind(block));
}

Napi::Value EngineWrapper::SetKind(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and kind string expected");
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), api.setKind(block, toString(info[1])));
}

// The pages of the current scene in scene order; none without a scene.
Napi::Value EngineWrapper::GetPages(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return blocksToNapiArray(info.Env(), api.getPages());
}

}  // namespace dravik_native
