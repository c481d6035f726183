// Transform and appearance: position, size and rotation, fill, effects and
// blur, selection, visibility and clipping.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Exposes a block's geometry, fill, effects, blur, selection, visibility and clipping to
// JavaScript. Plain accessors pass a pointer to an engine member function to the shared getFloat,
// setFloat, getFlag and setFlag helpers, and links between two blocks go through setBlockLink.
// Methods that need another argument shape or result do their own checking and conversion. In each
// method engineOrThrow comes first, even where it is written as an argument, since arguments are
// evaluated before the helper's body runs. A missing engine is therefore reported ahead of a wrong
// argument.
constexpr const char* kValueExpected = "Block ID and value expected";
constexpr const char* kEnabledFlagExpected = "Block ID and enabled flag expected";

// (block, other block) -> undefined.
Napi::Value setBlockLink(qor::QOR& api, const Napi::CallbackInfo& info,
                         qor::QORResult<void> (qor::QOR::*op)(Block, Block), const char* message) {
  // Both values must be numbers, and nothing here tells one kind of block from another. Whether
  // the second block is really a fill, an effect or a blur is left to the engine.
  checkArguments(info, {Arg::Number, Arg::Number}, message);
  const Block block = toBlock(info[0]);
  const Block other = toBlock(info[1]);
  return undefinedResult(info.Env(), (api.*op)(block, other));
}

}  // namespace

// ---- Position, size, rotation ----

Napi::Value EngineWrapper::GetPositionX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getPositionX);
}
Napi::Value EngineWrapper::SetPositionX(const Napi::CallbackInfo& info) {
  // The path string names the value for the conversion, and NonFinite::ToEngine is the mode used
  // by all the geometry setters here for NaN and infinity. Keep the five setters alike, so that
  // position, size and rotation treat such input the same way.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setPositionX, kValueExpected, "position/x", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetPositionY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getPositionY);
}
Napi::Value EngineWrapper::SetPositionY(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setPositionY, kValueExpected, "position/y", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetWidth(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getWidth);
}
// Written out instead of using setFloat because the engine's setWidth takes a third argument,
// which setFloat's other targets here do not have.
Napi::Value EngineWrapper::SetWidth(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, kValueExpected);
  const Block block = toBlock(info[0]);
  // The crop is never adjusted along with the size from here.
  return undefinedResult(info.Env(), api.setWidth(block, toFloat(info[1], "width", NonFinite::ToEngine), false));
}
Napi::Value EngineWrapper::GetHeight(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getHeight);
}
Napi::Value EngineWrapper::SetHeight(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, kValueExpected);
  const Block block = toBlock(info[0]);
  // The trailing false has the same meaning as in SetWidth: the crop stays as it is. Changing one
  // without the other would make width and height behave differently.
  return undefinedResult(info.Env(), api.setHeight(block, toFloat(info[1], "height", NonFinite::ToEngine), false));
}
Napi::Value EngineWrapper::GetRotation(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getRotation);
}
Napi::Value EngineWrapper::SetRotation(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setRotation, kValueExpected, "rotation", NonFinite::ToEngine);
}

// ---- Fill ----

Napi::Value EngineWrapper::HasFill(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsFill);
}
// Returns the ID of the fill block, whose own properties are then reached through that ID.
Napi::Value EngineWrapper::GetFill(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getFill(block));
}
// Links an existing fill block to the design block. The enabled flag is a separate engine call,
// made by SetFillEnabled.
Napi::Value EngineWrapper::SetFill(const Napi::CallbackInfo& info) {
  return setBlockLink(engineOrThrow(info.Env()), info, &qor::QOR::setFill, "Block ID and fill ID expected");
}
Napi::Value EngineWrapper::GetFillEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isFillEnabled);
}
Napi::Value EngineWrapper::SetFillEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setFillEnabled, kEnabledFlagExpected);
}

// ---- Stroke: the whole-stroke accessors were retired ----

Napi::Value EngineWrapper::GetStroke(const Napi::CallbackInfo& info) {
  engineOrThrow(info.Env());
  throw moduleError(info.Env(), qor::ErrorId::BINDING_METHOD_RETIRED,
                    "getStroke API does not exist - use stroke property methods instead");
}
Napi::Value EngineWrapper::SetStroke(const Napi::CallbackInfo& info) {
  engineOrThrow(info.Env());
  throw moduleError(info.Env(), qor::ErrorId::BINDING_METHOD_RETIRED,
                    "setStroke API does not exist - use stroke property methods instead");
}

// ---- Effects ----

Napi::Value EngineWrapper::HasEffects(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.supportsEffects(block));
}
Napi::Value EngineWrapper::GetEffects(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blocksResult(info.Env(), api.getEffects(block));
}
// Needs no index, unlike InsertEffect, so it fits the two-block form of setBlockLink.
Napi::Value EngineWrapper::AppendEffect(const Napi::CallbackInfo& info) {
  return setBlockLink(engineOrThrow(info.Env()), info, &qor::QOR::appendEffect, "Block ID and effect ID expected");
}
// The arguments are block, effect, then index. The first two are converted as block IDs and the
// third as an unsigned 32-bit integer, so the index goes through a different conversion than the
// IDs.
Napi::Value EngineWrapper::InsertEffect(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number}, "Block ID, effect ID, and index expected");
  const Block block = toBlock(info[0]);
  const Block effect = toBlock(info[1]);
  const std::uint32_t index = toUint32(info[2], "index");
  return undefinedResult(info.Env(), api.insertEffect(block, effect, index));
}
// The second number is a position in the effect list, not the ID of an effect block. A caller
// holding an ID has to find its position first, for example in the array from GetEffects.
Napi::Value EngineWrapper::RemoveEffect(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and effect index expected");
  const Block block = toBlock(info[0]);
  const std::uint32_t index = toUint32(info[1], "index");
  return undefinedResult(info.Env(), api.removeEffect(block, index));
}

// ---- Blur ----

Napi::Value EngineWrapper::HasBlur(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsBlur);
}
Napi::Value EngineWrapper::GetBlur(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return blockResult(info.Env(), api.getBlur(block));
}
// Takes the ID of a blur block. It follows the same path as SetFill and AppendEffect, differing in
// the engine function and the message.
Napi::Value EngineWrapper::SetBlur(const Napi::CallbackInfo& info) {
  return setBlockLink(engineOrThrow(info.Env()), info, &qor::QOR::setBlur, "Block ID and blur ID expected");
}
Napi::Value EngineWrapper::GetBlurEnabled(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isBlurEnabled);
}
Napi::Value EngineWrapper::SetBlurEnabled(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setBlurEnabled, kEnabledFlagExpected);
}

// ---- Selection ----

Napi::Value EngineWrapper::FindAllSelected(const Napi::CallbackInfo& info) {
  // The engine hands back a plain list rather than a result that may hold an error, so it is
  // converted directly without unwrapping.
  auto& api = engineOrThrow(info.Env());
  return blocksToNapiArray(info.Env(), api.findAllSelected());
}
// Sets the flag of one block from a boolean, in either direction. Select takes no flag and calls a
// separate engine function, so the two are not interchangeable spellings of one call.
Napi::Value EngineWrapper::SetSelected(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setSelected, "Block ID and selected flag expected");
}
Napi::Value EngineWrapper::IsSelected(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isSelected);
}
Napi::Value EngineWrapper::Select(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.select(block));
}

// ---- Visibility and clipping ----

Napi::Value EngineWrapper::GetVisible(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isVisible);
}
Napi::Value EngineWrapper::SetVisible(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setVisible, "Block ID and visible flag expected");
}
// The JavaScript names in this group start with Get, while the engine's names start with is. The
// pairing is made only by the function pointer passed here.
Napi::Value EngineWrapper::GetClipped(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isClipped);
}
Napi::Value EngineWrapper::SetClipped(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setClipped, "Block ID and clipped flag expected");
}

}  // namespace dravik_native
