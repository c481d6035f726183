// The RGB and CMYK approximations of named spot colours, read and written in
// the engine's spot colour table. An unknown name reads as magenta and is
// never created by a read.
#include <array>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kNameExpected = "Spot color name expected";

Napi::Array fourNumbers(Napi::Env env, const std::array<float, 4>& values) {
  Napi::Array array = newNapiArray(env, values.size());
  for (std::uint32_t i = 0; i < values.size(); ++i) array.Set(i, static_cast<double>(values[i]));
  return array;
}

}  // namespace

Napi::Value EngineWrapper::FindAllSpotColors(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return stringsToNapiArray(info.Env(), api.findAllSpotColors());
}

Napi::Value EngineWrapper::GetSpotColorRGB(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, kNameExpected);
  // Opaque magenta stands unless the engine returns a colour. The engine's value has three
  // components, so the fourth number is a fixed alpha of 1: a stored 0.25, 0.5, 0.75 reads as
  // [0.25, 0.5, 0.75, 1].
  std::array<float, 4> rgba{1.0f, 0.0f, 1.0f, 1.0f};
  if (const auto rgb = api.getSpotColorRGB(toString(info[0]))) rgba = {rgb->r, rgb->g, rgb->b, 1.0f};
  return fourNumbers(info.Env(), rgba);
}

Napi::Value EngineWrapper::GetSpotColorCMYK(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, kNameExpected);
  // The same magenta in CMYK terms, with m alone at 1. The fourth number here is k, not an alpha,
  // so the two getters' arrays must not be treated alike.
  std::array<float, 4> cmyk{0.0f, 1.0f, 0.0f, 0.0f};
  if (const auto value = api.getSpotColorCMYK(toString(info[0]))) cmyk = {value->c, value->m, value->y, value->k};
  return fourNumbers(info.Env(), cmyk);
}

Napi::Value EngineWrapper::SetSpotColorRGB(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number, Arg::Number, Arg::Number},
                 "Spot color name and R, G, B values expected");
  // Takes no alpha, although the getter returns four numbers. The braces evaluate left to right,
  // so r is converted before g, and g before b.
  return undefinedResult(
      info.Env(),
      api.setSpotColorRGB(toString(info[0]),
                          qor::types::RGBColor{toFloat(info[1], "r"), toFloat(info[2], "g"), toFloat(info[3], "b")}));
}

Napi::Value EngineWrapper::SetSpotColorCMYK(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::Number, Arg::Number, Arg::Number, Arg::Number},
                 "Spot color name and C, M, Y, K values expected");
  return undefinedResult(
      info.Env(),
      api.setSpotColorCMYK(toString(info[0]), qor::types::CMYKColor{toFloat(info[1], "c"), toFloat(info[2], "m"),
                                                                    toFloat(info[3], "y"), toFloat(info[4], "k")}));
}

Napi::Value EngineWrapper::RemoveSpotColor(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, kNameExpected);
  // The name is not looked up here first. How an unknown name is answered is up to the engine,
  // through the result given to undefinedResult.
  return undefinedResult(info.Env(), api.removeSpotColor(toString(info[0])));
}

}  // namespace dravik_native
