// Cut-out blocks made from SVG path data and from boolean operations over
// existing cut-out blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "engine/model/types/component_values.h"

namespace dravik_native {

using namespace blocks;

namespace {

// The four names, matched exactly; any other text is a union.
qor::types::CutoutOperation cutoutOperationFromString(const std::string& name) {
  if (name == "Difference") return qor::types::CutoutOperation::Difference;
  if (name == "Intersection") return qor::types::CutoutOperation::Intersection;
  if (name == "XOR") return qor::types::CutoutOperation::XOR;
  return qor::types::CutoutOperation::Union;
}

}  // namespace

Napi::Value EngineWrapper::CreateCutoutFromPath(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::String}, "Path expected");
  return blockResult(info.Env(), api.createCutoutFromPath(toString(info[0])));
}

Napi::Value EngineWrapper::CreateCutoutFromOperation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::String}, "Block IDs array and operation expected");
  const std::vector<Block> list = napiArrayToBlocks(info[0].As<Napi::Array>());
  const qor::types::CutoutOperation operation = cutoutOperationFromString(toString(info[1]));
  return blockResult(info.Env(), api.createCutoutFromOperation(list, operation));
}

}  // namespace dravik_native
