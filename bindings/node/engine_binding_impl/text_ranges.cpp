// Ranges of a text block's text: replace and remove text, the colour, case
// and kerning of a range, and the two retired character methods that name their successors.
#include "api/qor.h"
#include "api/text_types.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::ReplaceText(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and text string expected");
  const Block block = toBlock(info[0]);
  const std::string text = toString(info[1]);
  return undefinedResult(info.Env(), api.replaceText(block, text, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::RemoveText(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  return undefinedResult(info.Env(), api.removeText(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
}

Napi::Value EngineWrapper::SetTextColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and color expected");
  const Block block = toBlock(info[0]);
  const qor::types::Color color = napiValueToColor(info.Env(), info[1].As<Napi::Object>());
  return undefinedResult(info.Env(), api.setTextColor(block, color, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTextColors(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto colors =
      unwrapOrThrow(info.Env(), api.getTextColors(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  Napi::Array out = newNapiArray(info.Env(), colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) out.Set(static_cast<std::uint32_t>(i), colorToNapiValue(info.Env(), colors[i]));
  return out;
}

Napi::Value EngineWrapper::SetTextCase(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and text case expected");
  const Block block = toBlock(info[0]);
  // An unknown name is refused before the range is read.
  const auto textCase = static_cast<qor::text::TextCase>(textCaseFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setTextCase(block, textCase, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTextCases(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto cases =
      unwrapOrThrow(info.Env(), api.getTextCases(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  static constexpr const char* kNames[] = {"Normal", "Uppercase", "Lowercase", "Titlecase"};
  Napi::Array out = newNapiArray(info.Env(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto index = static_cast<std::size_t>(cases[i]);
    out.Set(static_cast<std::uint32_t>(i), index < std::size(kNames) ? kNames[index] : "Normal");
  }
  return out;
}

Napi::Value EngineWrapper::SetTextKerning(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and kerning value expected");
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), api.setTextKerning(block, toFloat(info[1], "text/letterSpacing", NonFinite::ToEngine),
                                                        optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTextKernings(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto kernings =
      unwrapOrThrow(info.Env(), api.getTextKernings(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  Napi::Array out = newNapiArray(info.Env(), kernings.size());
  for (std::size_t i = 0; i < kernings.size(); ++i) {
    out.Set(static_cast<std::uint32_t>(i), Napi::Number::New(info.Env(), static_cast<double>(kernings[i])));
  }
  return out;
}

}  // namespace dravik_native
