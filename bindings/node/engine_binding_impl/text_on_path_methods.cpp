// Text along a path: the path as SVG path data, its offset and direction.
#include <optional>
#include <string>

#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

Napi::Value EngineWrapper::SetTextOnPath(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info, "block expected; svgPath may be string or null/undefined");
  // Anything but a string (null and undefined included) removes the path.
  std::optional<std::string> path;
  // An empty string is still a string, so it reaches the engine as a path that is present but
  // empty, not as a removal.
  if (hasArgument(info, 1, Arg::String)) path = toString(info[1]);
  return undefinedResult(info.Env(), api.setTextOnPath(block, std::move(path)));
}

Napi::Value EngineWrapper::GetTextOnPath(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::optional<std::string> path = unwrapOrThrow(info.Env(), api.getTextOnPath(block));
  // There are two layers here: unwrapOrThrow deals with an engine error, and the optional that
  // remains says whether there is a path. The undefined returned for no path can be passed back to
  // SetTextOnPath, where it means removal.
  if (!path) return info.Env().Undefined();
  return Napi::String::New(info.Env(), *path);
}

Napi::Value EngineWrapper::SetTextOnPathOffset(const Napi::CallbackInfo& info) {
  // setFloat takes the engine setter as a member pointer, so this method supplies just the target,
  // the usage message and the argument's label. The getter and the flipped pair follow the same
  // pattern.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setTextOnPathOffset, "block, offset expected", "offset");
}

Napi::Value EngineWrapper::GetTextOnPathOffset(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getTextOnPathOffset);
}

Napi::Value EngineWrapper::SetTextOnPathFlipped(const Napi::CallbackInfo& info) {
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setTextOnPathFlipped, "block, flipped expected");
}

Napi::Value EngineWrapper::GetTextOnPathFlipped(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::getTextOnPathFlipped);
}

}  // namespace dravik_native
