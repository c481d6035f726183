// Animations: creating animation blocks and filling and reading the in,
// loop and out slots of a design block.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Connects JavaScript to the three animation slots of a block: in, loop and out. An animation is
// itself a block, so CreateAnimation returns a block ID that a setter then places into a slot and
// the matching getter reads back. The slots share no code path beyond the common helpers, so a
// change to one setter has to be repeated in the other two. The message below is shared by those
// three setters.
constexpr const char* kSetAnimationArguments = "Block ID and animation ID expected";

}  // namespace

Napi::Value EngineWrapper::CreateAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Animation type expected");
  // The engine completes a short name to the full type key.
  return blockResult(info.Env(), api.createAnimation(toString(info[0])));
}

// Asks the engine whether the block can take animations. The setters here do not ask this
// themselves and leave any refusal to the engine.
Napi::Value EngineWrapper::SupportsAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.supportsAnimation(block));
}

Napi::Value EngineWrapper::GetInAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getInAnimation(block));
}

// The order of the two numbers matters: the block that owns the slot comes first, the animation
// second. Both are plain block IDs, so swapped arguments pass the type check.
Napi::Value EngineWrapper::SetInAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, kSetAnimationArguments);
  const Block block = toBlock(info[0]);
  const Block animation = toBlock(info[1]);
  return undefinedResult(info.Env(), api.setInAnimation(block, animation));
}

Napi::Value EngineWrapper::GetOutAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getOutAnimation(block));
}

Napi::Value EngineWrapper::SetOutAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, kSetAnimationArguments);
  const Block block = toBlock(info[0]);
  const Block animation = toBlock(info[1]);
  return undefinedResult(info.Env(), api.setOutAnimation(block, animation));
}

// Takes the block that owns the slot and returns the ID of the animation block, not a description
// of the animation.
Napi::Value EngineWrapper::GetLoopAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getLoopAnimation(block));
}

Napi::Value EngineWrapper::SetLoopAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, kSetAnimationArguments);
  const Block block = toBlock(info[0]);
  const Block animation = toBlock(info[1]);
  return undefinedResult(info.Env(), api.setLoopAnimation(block, animation));
}

}  // namespace dravik_native
