// Small pieces that the block method families share: reading the usual
// argument shapes (one block id, a block id and a value, a block list) and
// turning engine results into JavaScript values. Each reader runs the whole
// type check first and converts only afterwards, so a refused call touches
// nothing.
#pragma once

#include <napi.h>

#include <string_view>
#include <vector>

#include "bindings/node/engine_binding_impl/conventions.h"

namespace qor {
class QOR;
}
namespace dravik_native::blocks {

inline constexpr const char* kBlockIdExpected = "Block ID expected";

// The one block id of a method that takes (block: number).
inline Block blockArgument(const Napi::CallbackInfo& info, const char* message = kBlockIdExpected) {
  checkArguments(info, {Arg::Number}, message);
  return toBlock(info[0]);
}

// The list of a method whose first argument is an array of block ids.
inline std::vector<Block> blockListArgument(const Napi::CallbackInfo& info, const char* message) {
  checkArguments(info, {Arg::Array}, message);
  return napiArrayToBlocks(info[0].As<Napi::Array>());
}

// Result conversions: the engine error thrown, else the JavaScript value.
inline Napi::Value undefinedResult(Napi::Env env, const qor::QORResult<void>& result) {
  unwrapOrThrow(env, result);
  return env.Undefined();
}
inline Napi::Value numberResult(Napi::Env env, const qor::QORResult<float>& result) {
  return Napi::Number::New(env, static_cast<double>(unwrapOrThrow(env, result)));
}
inline Napi::Value booleanResult(Napi::Env env, const qor::QORResult<bool>& result) {
  return Napi::Boolean::New(env, unwrapOrThrow(env, result));
}
inline Napi::Value blockResult(Napi::Env env, const qor::QORResult<Block>& result) {
  return blockToNapiValue(env, unwrapOrThrow(env, result));
}
inline Napi::Value blocksResult(Napi::Env env, const qor::QORResult<std::vector<Block>>& result) {
  return blocksToNapiArray(env, unwrapOrThrow(env, result));
}
inline Napi::Value stringResult(Napi::Env env, const qor::QORResult<std::string>& result) {
  return stringToNapiValue(env, unwrapOrThrow(env, result));
}

using FloatGetter = qor::QORResult<float> (qor::QOR::*)(Block);
using FloatSetter = qor::QORResult<void> (qor::QOR::*)(Block, float);
using DoubleGetter = qor::QORResult<double> (qor::QOR::*)(Block);
using DoubleSetter = qor::QORResult<void> (qor::QOR::*)(Block, double);
using FlagGetter = qor::QORResult<bool> (qor::QOR::*)(Block);
using FlagSetter = qor::QORResult<void> (qor::QOR::*)(Block, bool);

// (block) -> number, the engine's single-precision value widened.
inline Napi::Value getFloat(qor::QOR& api, const Napi::CallbackInfo& info, FloatGetter op) {
  const Block block = blockArgument(info);
  return numberResult(info.Env(), (api.*op)(block));
}

// (block, value) -> undefined, the value checked and narrowed to single
// precision; a refusal names `what` (the property key the setter writes).
// With ToEngine, NaN and the infinities go to the setter's own test.
inline Napi::Value setFloat(qor::QOR& api, const Napi::CallbackInfo& info, FloatSetter op, const char* message,
                            std::string_view what, NonFinite nonFinite = NonFinite::Refuse) {
  checkArguments(info, {Arg::Number, Arg::Number}, message);
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), (api.*op)(block, toFloat(info[1], what, nonFinite)));
}

// (block) -> number, in double precision (times and durations).
inline Napi::Value getDouble(qor::QOR& api, const Napi::CallbackInfo& info, DoubleGetter op) {
  const Block block = blockArgument(info);
  return Napi::Number::New(info.Env(), unwrapOrThrow(info.Env(), (api.*op)(block)));
}

// (block, value) -> undefined, in double precision, checked as setFloat.
inline Napi::Value setDouble(qor::QOR& api, const Napi::CallbackInfo& info, DoubleSetter op, const char* message,
                             std::string_view what, NonFinite nonFinite = NonFinite::Refuse) {
  checkArguments(info, {Arg::Number, Arg::Number}, message);
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), (api.*op)(block, toDouble(info[1], what, nonFinite)));
}

// (block) -> boolean.
inline Napi::Value getFlag(qor::QOR& api, const Napi::CallbackInfo& info, FlagGetter op) {
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), (api.*op)(block));
}

// (block, flag) -> undefined; the flag must be a real boolean.
inline Napi::Value setFlag(qor::QOR& api, const Napi::CallbackInfo& info, FlagSetter op, const char* message) {
  checkArguments(info, {Arg::Number, Arg::Boolean}, message);
  const Block block = toBlock(info[0]);
  return undefinedResult(info.Env(), (api.*op)(block, toBool(info[1])));
}

// Whether the id names a live design block of the scene that no other block
// generated (the engine's own validity test).
bool isLiveDesignBlock(qor::QOR& api, Block block);

}  // namespace dravik_native::blocks
