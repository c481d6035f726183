// The text cursor of the text edit mode (its range, its screen position,
// the composition) and the ink boxes of a text block's characters.
#include <array>
#include <cstdint>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// The cursor range uses the keys from and to, while textStartEndRange uses start and end. Scripts
// see both shapes, so the two helpers are not interchangeable.
Napi::Object textCursorPair(Napi::Env env, double from, double to) {
  Napi::Object out = Napi::Object::New(env);
  out.Set("from", Napi::Number::New(env, from));
  out.Set("to", Napi::Number::New(env, to));
  return out;
}

// The range object of the command-answered queries: `start`, then `end`.
Napi::Object textStartEndRange(Napi::Env env, const std::array<float, 2>& range) {
  Napi::Object out = Napi::Object::New(env);
  out.Set("start", Napi::Number::New(env, static_cast<double>(range[0])));
  out.Set("end", Napi::Number::New(env, static_cast<double>(range[1])));
  return out;
}

}  // namespace

Napi::Value EngineWrapper::GetTextCursorRange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const auto range = api.getTextCursorRange();
  // With no range the caller still gets an object of the same shape, {from: -1, to: -1}, rather
  // than undefined or an exception.
  if (!range) return textCursorPair(info.Env(), -1, -1);
  return textCursorPair(info.Env(), (*range)[0], (*range)[1]);
}

Napi::Value EngineWrapper::SetTextCursorRange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Both bounds name INT32_MIN as their fallback instead of relying on optionalIndex's default, as
  // the ink box query does. Keep this value in step with what setTextCursorRange expects for a
  // bound that was not given.
  return undefinedResult(info.Env(),
                         api.setTextCursorRange(optionalIndex(info, 0, INT32_MIN), optionalIndex(info, 1, INT32_MIN)));
}

Napi::Value EngineWrapper::GetTextCursorPositionInScreenSpaceX(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The engine returns a plain number, so there is no result to unwrap. X and Y come from separate
  // calls; read both before the cursor moves, or the pair will not match.
  return Napi::Number::New(info.Env(), static_cast<double>(api.getTextCursorPositionInScreenSpaceX()));
}

Napi::Value EngineWrapper::GetTextCursorPositionInScreenSpaceY(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return Napi::Number::New(info.Env(), static_cast<double>(api.getTextCursorPositionInScreenSpaceY()));
}

Napi::Value EngineWrapper::Unstable_getCursorPosition(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Unlike GetTextCursorRange, there is no branch for a missing range: whatever pair the engine
  // returns goes out as start and end.
  return textStartEndRange(info.Env(), api.unstable_getCursorPosition());
}

Napi::Value EngineWrapper::Unstable_getCompositionRange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return textStartEndRange(info.Env(), api.unstable_getCompositionRange());
}

Napi::Value EngineWrapper::GetTextCharacterInkBoxes(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  // The query is unwrapped before a JavaScript array exists, so a failure leaves no half-filled
  // list behind. The optional range sits at arguments 1 and 2, after the block.
  const auto boxes = unwrapOrThrow(
      info.Env(), api.getTextCharacterInkBoxes(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  Napi::Array out = newNapiArray(info.Env(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    Napi::Object box = Napi::Object::New(info.Env());
    box.Set("x", Napi::Number::New(info.Env(), static_cast<double>(boxes[i].x)));
    box.Set("y", Napi::Number::New(info.Env(), static_cast<double>(boxes[i].y)));
    box.Set("width", Napi::Number::New(info.Env(), static_cast<double>(boxes[i].width)));
    box.Set("height", Napi::Number::New(info.Env(), static_cast<double>(boxes[i].height)));
    box.Set("baselineY", Napi::Number::New(info.Env(), static_cast<double>(boxes[i].baselineY)));
    // Box i lands at index i, which keeps the engine's order. An empty result gives an empty
    // array.
    out.Set(static_cast<std::uint32_t>(i), box);
  }
  return out;
}

}  // namespace dravik_native
