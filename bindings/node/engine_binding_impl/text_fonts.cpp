// Font sizes, weights, slants and typefaces of a text block's text, and the
// bold and italic toggles.
#include <string>
#include <vector>

#include "api/asset_types.h"
#include "api/qor.h"
#include "api/text_types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// A string property; a missing or non-string value fails in the Node-API
// read and throws its TypeError.
std::string stringProperty(const Napi::Object& object, const char* key) {
  return object.Get(key).As<Napi::String>().Utf8Value();
}

// The name is required but the fonts are not: {name: "A"} gives a typeface with an empty list, and
// so does a fonts value that is not an array. Once there is an array, each entry must carry uri,
// subFamily, weight and style as strings.
qor::assets::Typeface napiValueToTypeface(const Napi::Object& object) {
  qor::assets::Typeface typeface;
  typeface.name = stringProperty(object, "name");
  if (!object.Has("fonts")) return typeface;
  const Napi::Value fonts = object.Get("fonts");
  if (!fonts.IsArray()) return typeface;
  const auto list = fonts.As<Napi::Array>();
  for (std::uint32_t i = 0; i < list.Length(); ++i) {
    const Napi::Object entry = list.Get(i).As<Napi::Object>();
    qor::assets::Font font;
    font.uri = stringProperty(entry, "uri");
    font.subFamily = stringProperty(entry, "subFamily");
    // Weight and style are read as names, then narrowed to the 16-bit and 8-bit codes that Font
    // stores. A numeric weight such as 700 fails in stringProperty before the conversion to a
    // code.
    font.weight = static_cast<std::uint16_t>(fontWeightFromString(entry.Env(), stringProperty(entry, "weight")));
    font.style = static_cast<std::uint8_t>(fontStyleFromString(entry.Env(), stringProperty(entry, "style")));
    typeface.fonts.push_back(std::move(font));
  }
  return typeface;
}

// The typeface of a setter, its fonts refused beyond the list budget before
// they are read.
qor::assets::Typeface checkedTypeface(qor::QOR& api, const Napi::Object& object) {
  // The count matters just for an array, because napiValueToTypeface ignores any other fonts
  // value. Reading an entry costs several property reads and string copies, which is why the
  // length is checked first.
  if (object.Has("fonts")) {
    const Napi::Value fonts = object.Get("fonts");
    if (fonts.IsArray()) unwrapOrThrow(object.Env(), api.checkTypefaceFontCount(fonts.As<Napi::Array>().Length()));
  }
  return napiValueToTypeface(object);
}

// Shared by the range getters: value i becomes element i, and an empty vector becomes an empty
// array. toValue runs before this function returns, so the callers' lambdas may capture info by
// reference.
template <typename T, typename ToValue>
Napi::Array listToNapiArray(Napi::Env env, const std::vector<T>& values, ToValue toValue) {
  Napi::Array out = newNapiArray(env, values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out.Set(static_cast<std::uint32_t>(i), toValue(values[i]));
  return out;
}

}  // namespace

Napi::Value EngineWrapper::GetTextFontSizes(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  // Getters take the optional range at arguments 1 and 2. In the setters the new value occupies
  // argument 1, so their range moves to 2 and 3.
  const auto sizes =
      unwrapOrThrow(info.Env(), api.getTextFontSizes(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  return listToNapiArray(info.Env(), sizes,
                         [&](float size) { return Napi::Number::New(info.Env(), static_cast<double>(size)); });
}

Napi::Value EngineWrapper::SetTextFontSize(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and font size expected");
  const Block block = toBlock(info[0]);
  // NonFinite::ToEngine asks toFloat to hand NaN and infinite sizes on, which leaves the engine to
  // judge them. The line height setter chooses another policy.
  const float size = toFloat(info[1], "text/fontSize", NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.setTextFontSize(block, size, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTextFontStyles(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto styles =
      unwrapOrThrow(info.Env(), api.getTextFontStyles(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  // The result is a list because text in the range can have more than one style. Each enum value
  // passes through its integer code, which is what fontStyleName takes.
  return listToNapiArray(info.Env(), styles, [&](qor::text::FontStyle style) {
    return Napi::String::New(info.Env(), fontStyleName(static_cast<std::uint8_t>(style)));
  });
}

Napi::Value EngineWrapper::SetTextFontStyle(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and font style expected");
  const Block block = toBlock(info[0]);
  // The name becomes an enum value before setTextFontStyle runs, so the engine receives a code
  // rather than the script's string.
  const auto style = static_cast<qor::text::FontStyle>(fontStyleFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setTextFontStyle(block, style, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTextFontWeights(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto weights =
      unwrapOrThrow(info.Env(), api.getTextFontWeights(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  return listToNapiArray(info.Env(), weights, [&](qor::text::FontWeight weight) {
    // Weights go through a 16-bit code where styles use 8 bits. On the usual scale of 100 to 900,
    // a weight such as 700 would not fit into 8 bits.
    return Napi::String::New(info.Env(), fontWeightName(static_cast<std::uint16_t>(weight)));
  });
}

Napi::Value EngineWrapper::SetTextFontWeight(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and font weight expected");
  const Block block = toBlock(info[0]);
  // The reverse of the getter's conversion: name to integer code, then code to enum. A change to
  // the weight names must keep both directions in agreement.
  const auto weight = static_cast<qor::text::FontWeight>(fontWeightFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(),
                         api.setTextFontWeight(block, weight, optionalIndex(info, 2), optionalIndex(info, 3)));
}

// The toggles read only the block: the bounds are always open.
Napi::Value EngineWrapper::CanToggleBoldFont(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // A range passed by the script has no effect: CanToggleBoldFont(7, 0, 3) still asks with -1 and
  // -1. The query and the toggle must use the same bounds, or the answer would not describe what
  // the toggle does.
  return booleanResult(info.Env(), api.canToggleBoldFont(blockArgument(info), -1, -1));
}
Napi::Value EngineWrapper::ToggleBoldFont(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The matching query is not consulted here. If the block cannot be toggled, the engine's own
  // result has to say so.
  return undefinedResult(info.Env(), api.toggleBoldFont(blockArgument(info), -1, -1));
}
Napi::Value EngineWrapper::CanToggleItalicFont(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.canToggleItalicFont(blockArgument(info), -1, -1));
}
Napi::Value EngineWrapper::ToggleItalicFont(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return undefinedResult(info.Env(), api.toggleItalicFont(blockArgument(info), -1, -1));
}

Napi::Value EngineWrapper::GetTypefaces(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  const auto typefaces =
      unwrapOrThrow(info.Env(), api.getTypefaces(toBlock(info[0]), optionalIndex(info, 1), optionalIndex(info, 2)));
  // The lambda takes each typeface by reference, since a copy would duplicate its whole font list.
  return listToNapiArray(info.Env(), typefaces,
                         [&](const qor::assets::Typeface& t) { return typefaceToNapiValue(info.Env(), t); });
}

Napi::Value EngineWrapper::SetTypeface(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Object}, "Block ID and typeface expected");
  const Block block = toBlock(info[0]);
  // The cast relies on the Arg::Object check above. The typeface is checked and converted in full
  // before the engine's setter runs, so a refused font count or a malformed entry leaves the block
  // as it was.
  const qor::assets::Typeface typeface = checkedTypeface(api, info[1].As<Napi::Object>());
  return undefinedResult(info.Env(), api.setTypeface(block, typeface, optionalIndex(info, 2), optionalIndex(info, 3)));
}

Napi::Value EngineWrapper::GetTypeface(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // Returns one typeface for the block as a whole, where GetTypefaces returns a list for a range.
  // An engine error goes to unwrapOrThrow and is not turned into undefined.
  return typefaceToNapiValue(info.Env(), unwrapOrThrow(info.Env(), api.getTypeface(block)));
}

Napi::Value EngineWrapper::SetFont(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String, Arg::Object}, "Block ID, font URI, and typeface expected");
  const Block block = toBlock(info[0]);
  const std::string uri = toString(info[1]);
  const qor::assets::Typeface typeface = checkedTypeface(api, info[2].As<Napi::Object>());
  // No range is passed, unlike in SetTypeface. The URI and the typeface go over separately, and
  // this method does not compare the URI with the typeface's fonts; that is left to setFont.
  return undefinedResult(info.Env(), api.setFont(block, uri, typeface));
}

}  // namespace dravik_native
