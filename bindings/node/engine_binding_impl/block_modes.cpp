// Position and size modes: how a block's x, y, width and height are read
// (a fixed value, a fraction of the parent, or automatic), as names.
#include <cstdint>
#include <string>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

constexpr const char* kModeExpected = "Block ID and mode expected";

// The name of a position or size mode value.
const char* modeName(std::uint8_t value) {
  switch (value) {
    case 0:
      return "Absolute";
    case 1:
      return "Percent";
    case 2:
      return "Auto";
    default:
      return "Unknown";
  }
}

template <typename Mode>
Napi::Value getMode(qor::QOR& api, const Napi::CallbackInfo& info, qor::QORResult<Mode> (qor::QOR::*op)(Block)) {
  const Block block = blockArgument(info);
  const Mode mode = unwrapOrThrow(info.Env(), (api.*op)(block));
  return Napi::String::New(info.Env(), modeName(static_cast<std::uint8_t>(mode)));
}

// An unknown name is refused.
template <typename Mode>
Napi::Value setMode(qor::QOR& api, const Napi::CallbackInfo& info, qor::QORResult<void> (qor::QOR::*op)(Block, Mode),
                    std::uint32_t (*parse)(Napi::Env, const std::string&)) {
  checkArguments(info, {Arg::Number, Arg::String}, kModeExpected);
  const Block block = toBlock(info[0]);
  const auto mode = static_cast<Mode>(parse(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), (api.*op)(block, mode));
}

}  // namespace

Napi::Value EngineWrapper::GetPositionXMode(const Napi::CallbackInfo& info) {
  return getMode(engineOrThrow(info.Env()), info, &qor::QOR::getPositionXMode);
}
Napi::Value EngineWrapper::SetPositionXMode(const Napi::CallbackInfo& info) {
  return setMode(engineOrThrow(info.Env()), info, &qor::QOR::setPositionXMode, &positionModeFromString);
}
Napi::Value EngineWrapper::GetPositionYMode(const Napi::CallbackInfo& info) {
  return getMode(engineOrThrow(info.Env()), info, &qor::QOR::getPositionYMode);
}
Napi::Value EngineWrapper::SetPositionYMode(const Napi::CallbackInfo& info) {
  return setMode(engineOrThrow(info.Env()), info, &qor::QOR::setPositionYMode, &positionModeFromString);
}
Napi::Value EngineWrapper::GetWidthMode(const Napi::CallbackInfo& info) {
  return getMode(engineOrThrow(info.Env()), info, &qor::QOR::getWidthMode);
}
Napi::Value EngineWrapper::SetWidthMode(const Napi::CallbackInfo& info) {
  return setMode(engineOrThrow(info.Env()), info, &qor::QOR::setWidthMode, &sizeModeFromString);
}
Napi::Value EngineWrapper::GetHeightMode(const Napi::CallbackInfo& info) {
  return getMode(engineOrThrow(info.Env()), info, &qor::QOR::getHeightMode);
}
Napi::Value EngineWrapper::SetHeightMode(const Napi::CallbackInfo& info) {
  return setMode(engineOrThrow(info.Env()), info, &qor::QOR::setHeightMode, &sizeModeFromString);
}

}  // namespace dravik_native
