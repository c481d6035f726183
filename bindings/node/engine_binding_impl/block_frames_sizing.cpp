// A block's last computed frame, whether it has a parent, and the actions
// that scale it, fit it to its parent or resize blocks with their content;
// plus the line-origin test and the effect and blur blocks.
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetLastFrameX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getLastFrameX);
}
Napi::Value EngineWrapper::GetLastFrameY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getLastFrameY);
}
Napi::Value EngineWrapper::GetLastFrameWidth(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getLastFrameWidth);
}
Napi::Value EngineWrapper::GetLastFrameHeight(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getLastFrameHeight);
}

Napi::Value EngineWrapper::HasParent(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::hasParent);
}

Napi::Value EngineWrapper::Scale(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and scale factor expected");
  const Block block = toBlock(info[0]);
  const float factor = toFloat(info[1], "factor", NonFinite::ToEngine);
  // Only the count decides: an anchor passed as undefined is refused as no
  // number rather than defaulted.
  const auto anchor = [&info](std::size_t index, const char* what) {
    if (index >= info.Length()) return 0.5f;
    if (!info[index].IsNumber()) throw argumentError(info.Env(), "A number was expected");
    return toFloat(info[index], what, NonFinite::ToEngine);
  };
  const float anchorX = anchor(2, "anchorX");
  const float anchorY = anchor(3, "anchorY");
  return undefinedResult(info.Env(), api.scale(block, factor, anchorX, anchorY));
}

Napi::Value EngineWrapper::FillParent(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.fillParent(block));
}

Napi::Value EngineWrapper::ResizeContentAware(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::Number, Arg::Number}, "Block IDs array, width, and height expected");
  std::vector<Block> blocks = napiArrayToBlocks(info[0].As<Napi::Array>());
  const float width = toFloat(info[1], "width", NonFinite::ToEngine);
  const float height = toFloat(info[2], "height", NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.resizeContentAware(std::move(blocks), width, height));
}

Napi::Value EngineWrapper::IsLineOrigin(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isLineOrigin);
}

Napi::Value EngineWrapper::CreateEffect(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Effect type expected");
  return blockResult(info.Env(), api.createEffect(toString(info[0])));
}

Napi::Value EngineWrapper::IsEffectEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block effect = blockArgument(info, "Effect ID expected");
  return booleanResult(info.Env(), api.isEffectEnabled(effect));
}

Napi::Value EngineWrapper::SetEffectEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setEffectEnabled, "Effect ID and enabled value expected");
}

Napi::Value EngineWrapper::CreateBlur(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Blur type expected");
  return blockResult(info.Env(), api.createBlur(toString(info[0])));
}

}  // namespace dravik_native
