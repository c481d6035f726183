// Flip, bounding boxes and stacking order.
#include <array>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Reads and sets the flip of a block, reports bounding boxes and changes stacking order. Flip is
// read as one object but written one axis at a time. The global box is read per block and per
// value, whereas the screen space box is computed for a list of blocks and returned whole. The
// four stacking methods differ just in the engine function they pass to arrange.
constexpr const char* kFlipValueExpected = "Block ID and flip value expected";

Napi::Value arrange(qor::QOR& api, const Napi::CallbackInfo& info, qor::QORResult<void> (qor::QOR::*op)(Block)) {
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), (api.*op)(block));
}

}  // namespace

// Both axes come from a single engine call, so the two flags in the object belong to the same
// moment.
Napi::Value EngineWrapper::GetFlip(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const qor::Flip flip = unwrapOrThrow(info.Env(), api.getFlip(block));
  auto object = Napi::Object::New(info.Env());
  object.Set("horizontal", Napi::Boolean::New(info.Env(), flip.horizontal));
  object.Set("vertical", Napi::Boolean::New(info.Env(), flip.vertical));
  return object;
}
Napi::Value EngineWrapper::SetFlipHorizontal(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setFlipHorizontal, kFlipValueExpected);
}
Napi::Value EngineWrapper::SetFlipVertical(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setFlipVertical, kFlipValueExpected);
}

// Each of the four global box getters is its own engine call. A caller who combines them should
// not change the block in between, or the values may describe different states.
Napi::Value EngineWrapper::GetGlobalBoundingBoxX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getGlobalBoundingBoxX);
}
Napi::Value EngineWrapper::GetGlobalBoundingBoxY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getGlobalBoundingBoxY);
}
Napi::Value EngineWrapper::GetGlobalBoundingBoxWidth(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getGlobalBoundingBoxWidth);
}
Napi::Value EngineWrapper::GetGlobalBoundingBoxHeight(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getGlobalBoundingBoxHeight);
}

Napi::Value EngineWrapper::GetScreenSpaceBoundingBoxXYWH(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto& api = engineOrThrow(env);
  std::vector<Block> list = blockListArgument(info, "Block array expected");
  // The list is moved into the engine call and must not be read afterwards.
  const std::array<float, 4> box = unwrapOrThrow(env, api.getScreenSpaceBoundingBoxXYWH(std::move(list)));
  auto object = Napi::Object::New(env);
  // The array is positional, in the order x, y, width, height: {10, 20, 300, 150} becomes x 10, y
  // 20, width 300 and height 150. Widening float to double keeps the exact float value, so a
  // stored 0.1f shows up in JavaScript as 0.10000000149011612.
  object.Set("x", Napi::Number::New(env, static_cast<double>(box[0])));
  object.Set("y", Napi::Number::New(env, static_cast<double>(box[1])));
  object.Set("width", Napi::Number::New(env, static_cast<double>(box[2])));
  object.Set("height", Napi::Number::New(env, static_cast<double>(box[3])));
  return object;
}

Napi::Value EngineWrapper::BringToFront(const Napi::CallbackInfo& info) {
  return arrange(engineOrThrow(info.Env()), info, &qor::QOR::bringToFront);
}
Napi::Value EngineWrapper::SendToBack(const Napi::CallbackInfo& info) {
  return arrange(engineOrThrow(info.Env()), info, &qor::QOR::sendToBack);
}
// Takes only the block ID, with no step count, and leaves the new position to the engine.
Napi::Value EngineWrapper::BringForward(const Napi::CallbackInfo& info) {
  return arrange(engineOrThrow(info.Env()), info, &qor::QOR::bringForward);
}
Napi::Value EngineWrapper::SendBackward(const Napi::CallbackInfo& info) {
  return arrange(engineOrThrow(info.Env()), info, &qor::QOR::sendBackward);
}

}  // namespace dravik_native
