// Scene mode, page layout, design unit and font size unit of a scene block,
// exchanged by name. Unknown names are refused; values outside a table read
// as the name of its default.

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/asset_conversions.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Only 1 reads as "Video"; 0 and a value such as 7 both read as "Design".
const char* sceneModeName(qor::types::SceneMode mode) {
  return static_cast<std::uint32_t>(mode) == 1 ? "Video" : "Design";
}

// These numbers must agree with the ones sceneLayoutFromString returns, because SetSceneLayout
// casts those to the same enumeration. If they drift apart, a layout set as "DepthStack" reads
// back under another name.
const char* sceneLayoutName(qor::types::SceneLayout layout) {
  switch (static_cast<std::uint32_t>(layout)) {
    case 1: return "VerticalStack";
    case 2: return "HorizontalStack";
    case 3: return "DepthStack";
    // Covers 0, the free layout itself, as well as numbers above 3.
    default: return "Free";
  }
}

// The fallback lies the other way round from sceneModeName: 0 alone is "Pixel", and every other
// number, 1 or 5 alike, reads as "Point".
const char* fontUnitName(qor::types::FontUnit unit) {
  return static_cast<std::uint32_t>(unit) == 0 ? "Pixel" : "Point";
}

}  // namespace

Napi::Value EngineWrapper::GetSceneMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block scene = blockArgument(info, "Scene ID expected");
  // The unwrapping comes first, so a failed lookup throws and is not mistaken for the default name
  // "Design".
  return stringToNapiValue(info.Env(), sceneModeName(unwrapOrThrow(info.Env(), api.getSceneMode(scene))));
}

Napi::Value EngineWrapper::GetSceneLayout(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block scene = blockArgument(info, "Page ID expected");
  return stringToNapiValue(info.Env(), sceneLayoutName(unwrapOrThrow(info.Env(), api.getSceneLayout(scene))));
}

Napi::Value EngineWrapper::SetSceneLayout(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Page ID and layout expected");
  const Block scene = toBlock(info[0]);
  // The name is turned into its number before the engine is called, so an unknown layout throws
  // and leaves the scene as it was. The cast itself checks nothing; it relies on the lookup
  // returning only numbers of the enumeration.
  const auto layout = static_cast<qor::types::SceneLayout>(sceneLayoutFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setSceneLayout(scene, layout));
}

Napi::Value EngineWrapper::GetDesignUnit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block scene = blockArgument(info, "Scene ID expected");
  // The name comes from designUnitName, not from a table in this namespace, and has to match what
  // designUnitFromString accepts, so that a unit read here can be set again.
  return stringToNapiValue(info.Env(), designUnitName(unwrapOrThrow(info.Env(), api.getDesignUnit(scene))));
}

Napi::Value EngineWrapper::SetDesignUnit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Scene ID and unit expected");
  const Block scene = toBlock(info[0]);
  // As with the layout, a refused name ends the method before anything is set.
  const auto unit = static_cast<qor::types::DesignUnit>(designUnitFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setDesignUnit(scene, unit));
}

Napi::Value EngineWrapper::GetFontSizeUnit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block scene = blockArgument(info, "Scene ID expected");
  // The name can be given back to SetFontSizeUnit as long as fontUnitName and
  // fontSizeUnitFromString use the same spelling and numbers.
  return stringToNapiValue(info.Env(), fontUnitName(unwrapOrThrow(info.Env(), api.getFontSizeUnit(scene))));
}

Napi::Value EngineWrapper::SetFontSizeUnit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Scene ID and unit expected");
  const Block scene = toBlock(info[0]);
  // The number found must follow fontUnitName: 0 for pixels, another value for points.
  const auto unit = static_cast<qor::types::FontUnit>(fontSizeUnitFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setFontSizeUnit(scene, unit));
}

}  // namespace dravik_native
