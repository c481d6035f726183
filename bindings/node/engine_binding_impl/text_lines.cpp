// The laid-out lines of a text block, the composition query of the text
// cursor, font metrics, and the values of text variables.
#include <string>

#include "api/qor.h"
#include "api/text_types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::GetTextVisibleLineCount(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::int32_t count = unwrapOrThrow(info.Env(), api.getTextVisibleLineCount(block));
  // Errors have already left through unwrapOrThrow, so the count is expected to be zero or more.
  // The unsigned cast depends on that: -1 would read as 4294967295.
  return Napi::Number::New(info.Env(), static_cast<std::uint32_t>(count));
}

Napi::Value EngineWrapper::GetTextVisibleLineContent(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and line index expected");
  const Block block = toBlock(info[0]);
  // Converts the index to a 32-bit integer but does not compare it with the line count. An index
  // past the last line is for the engine to answer.
  const std::int32_t line = toInt32(info[1], "line");
  return stringResult(info.Env(), api.getTextVisibleLineContent(block, line));
}

Napi::Value EngineWrapper::GetTextVisibleLineGlobalBoundingBoxXYWH(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and line index expected");
  const Block block = toBlock(info[0]);
  // The engine returns four numbers in the order x, y, width, height, as the method's name spells
  // out. The indices below depend on that order, and no type would catch a swap.
  const auto box =
      unwrapOrThrow(info.Env(), api.getTextVisibleLineGlobalBoundingBoxXYWH(block, toInt32(info[1], "line")));
  Napi::Object out = Napi::Object::New(info.Env());
  out.Set("x", Napi::Number::New(info.Env(), static_cast<double>(box[0])));
  out.Set("y", Napi::Number::New(info.Env(), static_cast<double>(box[1])));
  out.Set("width", Napi::Number::New(info.Env(), static_cast<double>(box[2])));
  out.Set("height", Napi::Number::New(info.Env(), static_cast<double>(box[3])));
  return out;
}

Napi::Value EngineWrapper::Unstable_isTextCursorInCompositionRange(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The engine gives a plain bool, so there is no error result to unwrap.
  return Napi::Boolean::New(info.Env(), api.unstable_isTextCursorInCompositionRange());
}

Napi::Value EngineWrapper::GetFontMetrics(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Font file URI expected");
  const std::string uri = toString(info[0]);
  // Answers through a promise: the call object is created first, its completion is handed to the
  // engine, and its promise is returned to the script.
  PromiseCall<qor::text::FontMetrics> call(info.Env(), "GetFontMetrics");
  // The lambda captures nothing and uses the env passed to it. `info` is valid only while
  // GetFontMetrics runs, so capturing it by reference would dangle if the engine completes later.
  // The lambda sees finished metrics and has no failure branch of its own.
  api.getFontMetrics(uri, call.completionWith([](Napi::Env env, const qor::text::FontMetrics& metrics) {
    Napi::Object out = Napi::Object::New(env);
    out.Set("ascender", Napi::Number::New(env, metrics.ascender));
    out.Set("descender", Napi::Number::New(env, metrics.descender));
    out.Set("unitsPerEm", Napi::Number::New(env, metrics.unitsPerEm));
    out.Set("lineGap", Napi::Number::New(env, metrics.lineGap));
    out.Set("capHeight", Napi::Number::New(env, metrics.capHeight));
    out.Set("xHeight", Napi::Number::New(env, metrics.xHeight));
    out.Set("underlineOffset", Napi::Number::New(env, metrics.underlineOffset));
    out.Set("underlineSize", Napi::Number::New(env, metrics.underlineSize));
    out.Set("strikeoutOffset", Napi::Number::New(env, metrics.strikeoutOffset));
    out.Set("strikeoutSize", Napi::Number::New(env, metrics.strikeoutSize));
    return out;
  }));
  return call.promise();
}

Napi::Value EngineWrapper::GetVariableString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Variable name expected");
  // No fallback is supplied for an unknown name, unlike the magenta of the spot colour getters;
  // the engine's result alone decides what the script gets.
  return stringResult(info.Env(), api.getVariableString(toString(info[0])));
}

Napi::Value EngineWrapper::SetVariableString(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Variable name and value expected");
  // Separate locals fix the order, name before value. As two arguments of one call, their
  // evaluation order would be unspecified. Both must be strings, so a script that wants to store
  // 42 passes "42".
  const std::string name = toString(info[0]);
  const std::string value = toString(info[1]);
  return undefinedResult(info.Env(), api.setVariableString(name, value));
}

}  // namespace dravik_native
