// Methods on several blocks at once: alignment, distribution, groups and
// boolean combination.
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

// Applies one engine operation to a list of blocks given as a JavaScript array. Small helpers
// cover the recurring shapes: listQuery for yes or no questions about a list, listAction for
// changes to a list, align for a list with an alignment name, and groupAction for a single group
// block. The public methods choose the engine function to run. Names such as alignments and
// operations are turned into engine enum values before the engine is called, so an unknown name
// changes nothing.
constexpr const char* kBlockIdsExpected = "Block IDs array expected";
constexpr const char* kAlignmentExpected = "Block IDs array and alignment type expected";
constexpr const char* kOperationExpected = "Block IDs array and operation expected";

using ListQuery = qor::QORResult<bool> (qor::QOR::*)(const std::vector<Block>&);
using ListAction = qor::QORResult<void> (qor::QOR::*)(const std::vector<Block>&);

// The question concerns the list as a whole, so there is one boolean for all the blocks and not
// one per block.
Napi::Value listQuery(qor::QOR& api, const Napi::CallbackInfo& info, ListQuery op) {
  const std::vector<Block> list = blockListArgument(info, kBlockIdsExpected);
  return booleanResult(info.Env(), (api.*op)(list));
}

Napi::Value listAction(qor::QOR& api, const Napi::CallbackInfo& info, ListAction op) {
  const std::vector<Block> list = blockListArgument(info, kBlockIdsExpected);
  return undefinedResult(info.Env(), (api.*op)(list));
}

// (blocks, alignment name): both types are checked before the list is
// converted, and the list before the name is read. An unknown name is
// refused.
template <typename Alignment>
Napi::Value align(qor::QOR& api, const Napi::CallbackInfo& info,
                  qor::QORResult<void> (qor::QOR::*op)(const std::vector<Block>&, Alignment),
                  std::uint32_t (*parse)(Napi::Env, const std::string&)) {
  checkArguments(info, {Arg::Array, Arg::String}, kAlignmentExpected);
  const std::vector<Block> list = napiArrayToBlocks(info[0].As<Napi::Array>());
  // Both parsers return a plain std::uint32_t, and the cast accepts whatever number arrives. The
  // compiler therefore cannot notice a horizontal parser paired with the vertical engine function,
  // so op and parse must be chosen together at the call.
  const auto alignment = static_cast<Alignment>(parse(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), (api.*op)(list, alignment));
}

// Takes a single block ID, not an array, because the group already exists and stands for its
// members.
Napi::Value groupAction(qor::QOR& api, const Napi::CallbackInfo& info, qor::QORResult<void> (qor::QOR::*op)(Block)) {
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), (api.*op)(block));
}

}  // namespace

// The parser has to belong to the same axis as the engine function.
Napi::Value EngineWrapper::AlignHorizontally(const Napi::CallbackInfo& info) {
  return align(engineOrThrow(info.Env()), info, &qor::QOR::alignHorizontally, &horizontalBlockAlignmentFromString);
}
Napi::Value EngineWrapper::AlignVertically(const Napi::CallbackInfo& info) {
  return align(engineOrThrow(info.Env()), info, &qor::QOR::alignVertically, &verticalBlockAlignmentFromString);
}
Napi::Value EngineWrapper::IsAlignable(const Napi::CallbackInfo& info) {
  return listQuery(engineOrThrow(info.Env()), info, &qor::QOR::isAlignable);
}
Napi::Value EngineWrapper::DistributeHorizontally(const Napi::CallbackInfo& info) {
  return listAction(engineOrThrow(info.Env()), info, &qor::QOR::distributeHorizontally);
}
Napi::Value EngineWrapper::DistributeVertically(const Napi::CallbackInfo& info) {
  return listAction(engineOrThrow(info.Env()), info, &qor::QOR::distributeVertically);
}
Napi::Value EngineWrapper::IsDistributable(const Napi::CallbackInfo& info) {
  return listQuery(engineOrThrow(info.Env()), info, &qor::QOR::isDistributable);
}

// Does not use listAction because the engine returns a block, whose ID the caller needs later for
// Ungroup or EnterGroup.
Napi::Value EngineWrapper::Group(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::vector<Block> list = blockListArgument(info, kBlockIdsExpected);
  return blockResult(info.Env(), api.group(list));
}
// Takes the ID of the group itself. Group takes the list of members, so the two calls do not
// accept the same argument.
Napi::Value EngineWrapper::Ungroup(const Napi::CallbackInfo& info) {
  return groupAction(engineOrThrow(info.Env()), info, &qor::QOR::ungroup);
}
Napi::Value EngineWrapper::IsGroupable(const Napi::CallbackInfo& info) {
  return listQuery(engineOrThrow(info.Env()), info, &qor::QOR::isGroupable);
}
Napi::Value EngineWrapper::EnterGroup(const Napi::CallbackInfo& info) {
  return groupAction(engineOrThrow(info.Env()), info, &qor::QOR::enterGroup);
}
Napi::Value EngineWrapper::ExitGroup(const Napi::CallbackInfo& info) {
  return groupAction(engineOrThrow(info.Env()), info, &qor::QOR::exitGroup);
}

// (blocks, operation name): both types first, then the list, then the name,
// which must be one of the four operations.
Napi::Value EngineWrapper::Combine(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Array, Arg::String}, kOperationExpected);
  const std::vector<Block> list = napiArrayToBlocks(info[0].As<Napi::Array>());
  // The name is parsed to a number and then cast to the engine's enum. The numbers returned by
  // booleanOperationFromString must match the values of qor::types::BooleanOperation, since the
  // cast does not check them.
  const auto operation =
      static_cast<qor::types::BooleanOperation>(booleanOperationFromString(info.Env(), toString(info[1])));
  // The result is a block ID, as with Group.
  return blockResult(info.Env(), api.combine(list, operation));
}
Napi::Value EngineWrapper::IsCombinable(const Napi::CallbackInfo& info) {
  return listQuery(engineOrThrow(info.Env()), info, &qor::QOR::isCombinable);
}

}  // namespace dravik_native
