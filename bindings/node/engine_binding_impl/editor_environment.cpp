// The editor's surroundings: safe-area insets, memory figures, the largest
// export, the cursor and ongoing interactions; and the methods that answer
// a fixed value without reaching the engine.
#include <cstdint>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Byte and pixel counts reach JavaScript as numbers (exact below 2^53).
Napi::Value countResult(Napi::Env env, std::int64_t count) {
  // The cast through the unsigned type keeps counts of 2^63 and above, which arrive as negative
  // numbers, from reading as negative in JavaScript: -1 becomes 2^64 after rounding to double.
  return Napi::Number::New(env, static_cast<double>(static_cast<std::uint64_t>(count)));
}

// The numbers have to agree with those getCursorType() answers. 0 and values above 5 take the
// default, so 0 and 6 both give "Arrow". The names are string literals, so the returned pointer
// stays valid.
const char* cursorTypeName(std::uint32_t type) {
  switch (type) {
    case 1: return "Move";
    case 2: return "MoveNotPermitted";
    case 3: return "Resize";
    case 4: return "Rotate";
    case 5: return "Text";
    default: return "Arrow";
  }
}

}  // namespace

Napi::Value EngineWrapper::SetSafeAreaInsets(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number, Arg::Number, Arg::Number},
                 "Left, top, right, and bottom insets expected");
  // The values are matched to the fields by position, so this order has to follow the struct's:
  // left, top, right, bottom. Braced initializers run from left to right, so when two conversions
  // would throw, the leftmost one is reported.
  const qor::types::OuterMargin2D insets{toFloat(info[0], "left", NonFinite::ToEngine),
                                         toFloat(info[1], "top", NonFinite::ToEngine),
                                         toFloat(info[2], "right", NonFinite::ToEngine),
                                         toFloat(info[3], "bottom", NonFinite::ToEngine)};
  return undefinedResult(info.Env(), api.setSafeAreaInsets(insets));
}

Napi::Value EngineWrapper::GetSafeAreaInsets(const Napi::CallbackInfo& info) {
  // The insets are read in a single engine call, so the four numbers belong to the same state. The
  // keys repeat the names that the setter uses for its arguments.
  const qor::types::OuterMargin2D insets = engineOrThrow(info.Env()).getSafeAreaInsets();
  Napi::Object object = Napi::Object::New(info.Env());
  object.Set("left", Napi::Number::New(info.Env(), insets.left));
  object.Set("top", Napi::Number::New(info.Env(), insets.top));
  object.Set("right", Napi::Number::New(info.Env(), insets.right));
  object.Set("bottom", Napi::Number::New(info.Env(), insets.bottom));
  return object;
}

Napi::Value EngineWrapper::GetUsedMemory(const Napi::CallbackInfo& info) {
  // The calls run from the inside out: engine lookup, query, unwrapping, conversion. An engine
  // error is thrown by unwrapOrThrow, so countResult sees only real counts. The two methods that
  // follow work the same way.
  return countResult(info.Env(), unwrapOrThrow(info.Env(), engineOrThrow(info.Env()).getUsedMemory()));
}

Napi::Value EngineWrapper::GetAvailableMemory(const Napi::CallbackInfo& info) {
  return countResult(info.Env(), unwrapOrThrow(info.Env(), engineOrThrow(info.Env()).getAvailableMemory()));
}

Napi::Value EngineWrapper::GetMaxExportSize(const Napi::CallbackInfo& info) {
  return countResult(info.Env(), unwrapOrThrow(info.Env(), engineOrThrow(info.Env()).getMaxExportSize()));
}

Napi::Value EngineWrapper::GetCursorType(const Napi::CallbackInfo& info) {
  // The engine's number becomes a name here, so JavaScript never sees the number itself.
  return Napi::String::New(info.Env(), cursorTypeName(engineOrThrow(info.Env()).getCursorType()));
}

Napi::Value EngineWrapper::GetCursorRotation(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), engineOrThrow(info.Env()).getCursorRotation());
}

Napi::Value EngineWrapper::Unstable_isInteractionHappening(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), engineOrThrow(info.Env()).unstable_isInteractionHappening());
}

// The arguments are not read and nothing is stored. The engine lookup stays for its throw alone,
// so that the call fails without an engine as the working methods do; the cast to void drops the
// reference it returns.
Napi::Value EngineWrapper::SetContext(const Napi::CallbackInfo& info) {
  (void)engineOrThrow(info.Env());
  return info.Env().Undefined();
}

// The answer is a constant, so nothing given to SetLayout can be read back here.
Napi::Value EngineWrapper::GetLayout(const Napi::CallbackInfo& info) {
  (void)engineOrThrow(info.Env());
  return Napi::String::New(info.Env(), "");
}

// Whatever layout is passed is ignored, without a type check.
Napi::Value EngineWrapper::SetLayout(const Napi::CallbackInfo& info) {
  (void)engineOrThrow(info.Env());
  return info.Env().Undefined();
}

// The caller gets undefined even while an engine exists.
Napi::Value EngineWrapper::GetInternalAPI(const Napi::CallbackInfo& info) {
  (void)engineOrThrow(info.Env());
  return info.Env().Undefined();
}

Napi::Value EngineWrapper::StartAudioOutputDevice(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The engine's result is passed through undefinedResult, unlike in SetAppIsPaused, where the
  // call stands alone and undefined is returned separately.
  return undefinedResult(info.Env(), api.startAudioOutputDevice());
}

Napi::Value EngineWrapper::SetAppIsPaused(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Boolean}, "Paused state expected");
  // The argument is read only after the check, so the conversion relies on a boolean being there.
  api.setAppIsPaused(toBool(info[0]));
  return info.Env().Undefined();
}

}  // namespace dravik_native
