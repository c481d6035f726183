// Colours as four numbers (r, g, b, a) for the block colours and colour
// properties by key, spot colours by key, and gradient stops by key. These
// methods test no argument up front: each argument is converted in order,
// and the first that has the wrong type throws the conversion's error.
#include <array>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Argument `index` (undefined past the end) as a number or a string.
Napi::Number numberAt(const Napi::CallbackInfo& info, std::size_t index) {
  // Holding the value first lets a missing argument and a mistyped one take the same path: both
  // fail the type test below and give the same message.
  const Napi::Value value = info[index];
  // The test must come before As, which only relabels the handle and converts nothing. The string
  // "5" is refused here, not parsed.
  if (!value.IsNumber()) throw argumentError(info.Env(), "A number was expected");
  return value.As<Napi::Number>();
}
// A bad id is reported as "A number was expected", not with the "Block ID expected" text that
// blockArgument uses in the other block methods.
Block blockAt(const Napi::CallbackInfo& info, std::size_t index) { return toBlock(numberAt(info, index)); }
// ToEngine lets NaN and the infinities through, so the engine's setter decides about them; `what`
// names the value if the conversion refuses it.
float floatAt(const Napi::CallbackInfo& info, std::size_t index, std::string_view what) {
  return toFloat(numberAt(info, index), what, NonFinite::ToEngine);
}
std::string stringAt(const Napi::CallbackInfo& info, std::size_t index) {
  const Napi::Value value = info[index];
  if (!value.IsString()) throw argumentError(info.Env(), "A string was expected");
  return toString(value);
}

// The four components from argument `first` on, converted in order.
std::array<float, 4> rgbaAt(const Napi::CallbackInfo& info, std::size_t first) {
  // With `first` = 1 this reads arguments 1 to 4, with `first` = 2 arguments 2 to 5. Alpha has no
  // default: a call that stops after blue throws at i = 3.
  std::array<float, 4> rgba{};
  constexpr const char* kNames[] = {"r", "g", "b", "a"};
  for (std::size_t i = 0; i < 4; ++i) rgba[i] = floatAt(info, first + i, kNames[i]);
  return rgba;
}

// The result is unwrapped before the object is made, so an engine error throws and no half-filled
// object is returned. Components widen from float to double, so a stored 0.1 reads back as
// 0.10000000149011612.
Napi::Value rgbaResult(Napi::Env env, const qor::QORResult<std::array<float, 4>>& result) {
  const auto rgba = unwrapOrThrow(env, result);
  auto object = Napi::Object::New(env);
  object.Set("r", Napi::Number::New(env, rgba[0]));
  object.Set("g", Napi::Number::New(env, rgba[1]));
  object.Set("b", Napi::Number::New(env, rgba[2]));
  object.Set("a", Napi::Number::New(env, rgba[3]));
  return object;
}

// Used only when GetGradientColorStops is called without a key; the setter requires one.
constexpr const char* kDefaultGradientKey = "fill/gradient/colors";

}  // namespace

Napi::Value EngineWrapper::GetBackgroundColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return rgbaResult(info.Env(), api.getBackgroundColorRGBA(blockAt(info, 0)));
}

Napi::Value EngineWrapper::SetBackgroundColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The id and the components are converted in separate statements because C++ does not fix the
  // order in which the arguments of one call are evaluated. Folding them into the engine call
  // would leave open which bad argument is reported.
  const Block block = blockAt(info, 0);
  const auto c = rgbaAt(info, 1);
  return undefinedResult(info.Env(), api.setBackgroundColorRGBA(block, c[0], c[1], c[2], c[3]));
}

Napi::Value EngineWrapper::GetFillColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Reads the solid fill colour, the same facade pair that SetFillColorRGBA writes.
  return rgbaResult(info.Env(), api.getFillSolidColor(blockAt(info, 0)));
}

Napi::Value EngineWrapper::SetFillColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const auto c = rgbaAt(info, 1);
  return undefinedResult(info.Env(), api.setFillSolidColor(block, c[0], c[1], c[2], c[3]));
}

Napi::Value EngineWrapper::GetStrokeColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return rgbaResult(info.Env(), api.getStrokeColorRGBA(blockAt(info, 0)));
}

Napi::Value EngineWrapper::SetStrokeColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const auto c = rgbaAt(info, 1);
  // The stroke setter takes a colour value instead of four floats, so the components are packed as
  // an sRGB colour first. The getter above needs no such step, since the facade already returns
  // four floats.
  return undefinedResult(info.Env(), api.setStrokeColor(block, qor::types::makeSRGBColor(c[0], c[1], c[2], c[3])));
}

Napi::Value EngineWrapper::GetDropShadowColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return rgbaResult(info.Env(), api.getDropShadowColorRGBA(blockAt(info, 0)));
}

Napi::Value EngineWrapper::SetDropShadowColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const auto c = rgbaAt(info, 1);
  return undefinedResult(info.Env(), api.setDropShadowColorRGBA(block, c[0], c[1], c[2], c[3]));
}

Napi::Value EngineWrapper::GetColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Id before key decides the message: ("a", 5) fails on the id with "A number was expected", and
  // the key is never looked at.
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  return rgbaResult(info.Env(), api.getColorRGBA(block, key));
}

Napi::Value EngineWrapper::SetColorRGBA(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  // The key takes argument 1, so the components start at 2 and the full call has six arguments.
  const auto c = rgbaAt(info, 2);
  return undefinedResult(info.Env(), api.setColorRGBA(block, key, c[0], c[1], c[2], c[3]));
}

Napi::Value EngineWrapper::GetColorSpotName(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  return stringResult(info.Env(), api.getColorSpotName(block, key));
}

Napi::Value EngineWrapper::GetColorSpotTint(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  // The tint is single precision in the engine and is widened to a JavaScript number, as the
  // colour components are.
  return numberResult(info.Env(), api.getColorSpotTint(block, key));
}

Napi::Value EngineWrapper::SetColorSpot(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  const std::string name = stringAt(info, 2);
  // The tint is required and is converted last, so a bad key or spot name is reported ahead of it.
  const float tint = floatAt(info, 3, "tint");
  return undefinedResult(info.Env(), api.setColorSpot(block, key, name, tint));
}

Napi::Value EngineWrapper::GetSpotColorRGBA(const Napi::CallbackInfo& info) {
  // Called only for its check, with the result dropped: without an engine the caller gets that
  // error, otherwise the one below. The arguments are never read, and no path returns a value.
  engineOrThrow(info.Env());
  throw moduleError(info.Env(), qor::ErrorId::BINDING_METHOD_RETIRED,
                    "getSpotColorRGBA is not supported in the node native binding. Use "
                    "editor.getSpotColorDefinitions() instead.");
}

Napi::Value EngineWrapper::GetGradientColorStops(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  // The default depends on the argument count, not on the value. A call with (7) uses the default
  // key, while (7, undefined) has length 2, reaches stringAt and throws.
  const std::string key = info.Length() < 2 ? std::string(kDefaultGradientKey) : stringAt(info, 1);
  const auto stops = unwrapOrThrow(info.Env(), api.getGradientColorStops(block, key));
  auto array = newNapiArray(info.Env(), stops.size());
  // Stops keep the engine's order, and index i in the result is stop i of the engine's list.
  for (std::uint32_t i = 0; i < stops.size(); ++i) {
    auto stop = Napi::Object::New(info.Env());
    stop.Set("stop", Napi::Number::New(info.Env(), stops[i].stop));
    stop.Set("color", colorToNapiValue(info.Env(), stops[i].color));
    array.Set(i, stop);
  }
  return array;
}

Napi::Value EngineWrapper::SetGradientColorStops(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockAt(info, 0);
  const std::string key = stringAt(info, 1);
  const Napi::Value list = info[2];
  // Only a real JavaScript array passes; a typed array or an object with a length property is
  // refused.
  if (!list.IsArray()) throw argumentError(info.Env(), "An array was expected");
  const auto array = list.As<Napi::Array>();
  // A list beyond the budget is refused before it is converted.
  unwrapOrThrow(info.Env(), api.checkListLength(key, array.Length()));
  // Stops gather in this local vector and reach the engine in one call after the loop. If element
  // 3 is malformed, the exception leaves before setGradientColorStops runs, so none of the earlier
  // stops is applied.
  std::vector<qor::types::GradientColorStop> stops;
  // The length is read again before each element.
  for (std::uint32_t i = 0; i < array.Length(); ++i) {
    // A hole in the list reads as undefined, so it fails the object test like null or a number
    // would.
    const Napi::Value element = array.Get(i);
    if (!element.IsObject()) throw argumentError(info.Env(), "An object was expected");
    const auto object = element.As<Napi::Object>();
    const Napi::Value position = object.Get("stop");
    // The position is tested before the colour is read, so an element lacking both reports the
    // missing number.
    if (!position.IsNumber()) throw argumentError(info.Env(), "A number was expected");
    const Napi::Value color = object.Get("color");
    if (!color.IsObject()) throw argumentError(info.Env(), "An object was expected");
    // Braces evaluate from left to right, so the position is converted before the colour. Nothing
    // is sorted here; stops go on in list order.
    stops.push_back({toFloat(position, "stop", NonFinite::ToEngine), napiValueToColor(info.Env(), color.As<Napi::Object>())});
  }
  return undefinedResult(info.Env(), api.setGradientColorStops(block, key, stops));
}

}  // namespace dravik_native
