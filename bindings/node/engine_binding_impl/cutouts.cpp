// Cut-out blocks made from SVG path data, from boolean operations over
// existing cut-out blocks and from the outlines of other blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

}  // namespace

// The engine is looked up before the arguments are checked, so when both are wrong the lookup's
// error is the one thrown. The path text goes to the engine as it is, and nothing here parses it.
Napi::Value EngineWrapper::CreateCutoutFromPath(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Path expected");
  return blockResult(info.Env(), api.createCutoutFromPath(toString(info[0])));
}

Napi::Value EngineWrapper::CreateCutoutFromOperation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::String}, "Block IDs array and operation expected");
  // As() is a cast and does not convert, so the array check above has to come first.
  const std::vector<Block> list = napiArrayToBlocks(info[0].As<Napi::Array>());
  // The cast is right only while the name table's numbers agree with the engine's enumeration:
  // "Union" arrives as 2 and "XOR" as 3. An unknown name throws here, before any block is created.
  const auto operation =
      static_cast<qor::types::CutoutOperation>(cutoutOperationFromString(info.Env(), toString(info[1])));
  return blockResult(info.Env(), api.createCutoutFromOperation(list, operation));
}

// Tolerances 2 and 4 and the shape data route unless the host says
// otherwise.
Napi::Value EngineWrapper::CreateCutoutFromBlocks(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array}, "Block IDs array expected");
  const std::vector<Block> list = napiArrayToBlocks(info[0].As<Napi::Array>());
  // The optional arguments are found by position, after the one the check requires: index 1, then
  // 2, then 3.
  const float contourTolerance = optionalFloat(info, 1, 2.0f, "contourTolerance");
  const float curveFitTolerance = optionalFloat(info, 2, 4.0f, "curveFitTolerance");
  const bool useShapeData = optionalBoolean(info, 3, true);
  return blockResult(info.Env(), api.createCutoutFromBlocks(list, contourTolerance, curveFitTolerance, useShapeData));
}

Napi::Value EngineWrapper::GetSpotColorForCutoutType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Cutout type expected");
  // "Dashed" becomes 1, while "dashed" matches no name and throws.
  const auto type = static_cast<qor::types::CutoutType>(cutoutTypeFromString(info.Env(), toString(info[0])));
  return stringToNapiValue(info.Env(), api.getSpotColorForCutoutType(type));
}

Napi::Value EngineWrapper::SetSpotColorForCutoutType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String, Arg::String}, "Cutout type and spot color name expected");
  // The type is converted before the engine is called, so an unknown type leaves the spot color
  // assignments as they were. The color name is handed on without a lookup here.
  const auto type = static_cast<qor::types::CutoutType>(cutoutTypeFromString(info.Env(), toString(info[0])));
  return undefinedResult(info.Env(), api.setSpotColorForCutoutType(type, toString(info[1])));
}

}  // namespace dravik_native
