// Movement constraints of blocks, block types and the scene.
#include <string>
#include <variant>
#include <vector>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// Numbers are block ids and strings block types; other elements are
// skipped.
std::vector<std::variant<Block, std::string>> napiArrayToMovementTargets(const Napi::Array& array) {
  // Order and duplicates are kept. The array [7, "page", true] gives two targets, block 7 and type
  // "page", so the result can be shorter than the input.
  std::vector<std::variant<Block, std::string>> targets;
  const std::uint32_t length = array.Length();
  // The array's length is an upper bound, since each element adds one target at most; the vector
  // therefore never grows inside the loop.
  targets.reserve(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    const Napi::Value element = array.Get(i);
    if (element.IsNumber()) {
      targets.emplace_back(toBlock(element));
    } else if (element.IsString()) {
      targets.emplace_back(toString(element));
    }
  }
  return targets;
}

}  // namespace

Napi::Value EngineWrapper::SetMovementConstraint(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The check has to come first, because As<Napi::Array>() below is a cast and not a conversion.
  checkArguments(info, {Arg::Array, Arg::Number}, "Targets array and overshoot expected");
  const auto targets = napiArrayToMovementTargets(info[0].As<Napi::Array>());
  return undefinedResult(info.Env(), api.setMovementConstraint(targets, toFloat(info[1], "overshoot", NonFinite::NegativeInfinityToEngine)));
}

Napi::Value EngineWrapper::GetMovementConstraint(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number}, "Block ID expected");
  return numberResult(info.Env(), api.getMovementConstraint(toBlock(info[0])));
}

Napi::Value EngineWrapper::RemoveMovementConstraint(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  std::vector<std::variant<Block, std::string>> targets;
  // A missing argument, or one that is no array, leaves the list empty, and the engine is still
  // called with it. An array whose elements are all skipped ends in the same call.
  if (hasArgument(info, 0, Arg::Array)) targets = napiArrayToMovementTargets(info[0].As<Napi::Array>());
  return undefinedResult(info.Env(), api.removeMovementConstraint(targets));
}

}  // namespace dravik_native
