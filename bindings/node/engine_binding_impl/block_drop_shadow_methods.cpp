// Drop shadow of a block: the flag, colour, offsets, blur radii and clip
// flag of its DropShadow component.
#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::SupportsDropShadow(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // Asks the same facade question as HasDropShadow among the capability queries, so the two must
  // be kept in step.
  return booleanResult(info.Env(), api.supportsDropShadow(block));
}

Napi::Value EngineWrapper::IsDropShadowEnabled(const Napi::CallbackInfo& info) {
  // Tells whether the shadow is switched on, which is a separate engine query from whether the
  // block supports one.
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isDropShadowEnabled);
}

Napi::Value EngineWrapper::SetDropShadowEnabled(const Napi::CallbackInfo& info) {
  // The enabled flag has its own setter; the colour, offset and blur setters below do not pass it
  // along.
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowEnabled,
                 "Block ID and enabled value expected");
}

Napi::Value EngineWrapper::GetDropShadowColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // The colour is unwrapped before conversion, so an engine error throws first. Its JavaScript
  // shape comes from colorToNapiValue, whereas GetDropShadowColorRGBA returns four plain
  // components.
  return colorToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getDropShadowColor(block)));
}

Napi::Value EngineWrapper::SetDropShadowColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The object test has to precede As below, which does not check or convert by itself.
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and color expected");
  const Block block = toBlock(info[0]);
  // The whole colour is converted before the engine is called, so a colour that fails to convert
  // leaves the shadow unchanged. NaN and infinite components are passed on for the engine's setter
  // to judge.
  const qor::types::Color color = napiValueToColor(info.Env(), info[1].As<Napi::Object>(), NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.setDropShadowColor(block, color));
}

Napi::Value EngineWrapper::GetDropShadowOffsetX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getDropShadowOffsetX);
}

Napi::Value EngineWrapper::SetDropShadowOffsetX(const Napi::CallbackInfo& info) {
  // The key is used only to name the value in a refusal; the member pointer decides what is
  // written. Both must name the same axis, or the error would point to the wrong property.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowOffsetX, "Block ID and offset expected",
                  "dropShadow/offset/x", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::GetDropShadowOffsetY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getDropShadowOffsetY);
}

Napi::Value EngineWrapper::SetDropShadowOffsetY(const Napi::CallbackInfo& info) {
  // X and Y are two independent calls, so if this one throws, an X offset written just before it
  // stays.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowOffsetY, "Block ID and offset expected",
                  "dropShadow/offset/y", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::GetDropShadowBlurRadiusX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getDropShadowBlurRadiusX);
}

Napi::Value EngineWrapper::SetDropShadowBlurRadiusX(const Napi::CallbackInfo& info) {
  // No range for the radius is set here. The engine's setter receives the number, and an error in
  // its result becomes the exception.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowBlurRadiusX, "Block ID and radius expected",
                  "dropShadow/blurRadius/x", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::GetDropShadowBlurRadiusY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getDropShadowBlurRadiusY);
}

Napi::Value EngineWrapper::SetDropShadowBlurRadiusY(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowBlurRadiusY, "Block ID and radius expected",
                  "dropShadow/blurRadius/y", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::GetDropShadowClip(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::getDropShadowClip);
}

Napi::Value EngineWrapper::SetDropShadowClip(const Napi::CallbackInfo& info) {
  // Takes only true or false, so undefined does not reset the clip flag but is refused with this
  // message.
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setDropShadowClip, "Block ID and clip value expected");
}

}  // namespace dravik_native
