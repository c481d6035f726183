// The camera methods: zoom level, zoom to block (queued, at once and
// animated), zoom auto-fit, the mouse wheel, camera clamping and the scene
// mode.
#include <array>
#include <limits>
#include <memory>
#include <utility>

#include "api/editing_types.h"
#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"
#include "bindings/node/engine_binding_impl/conventions.h"

namespace dravik_native {

using blocks::blockArgument;
using blocks::booleanResult;
using blocks::undefinedResult;

namespace {

constexpr const char* kPaddingNames[] = {"paddingLeft",        "paddingTop",         "paddingRight",
                                         "paddingBottom",      "scaledPaddingLeft",  "scaledPaddingTop",
                                         "scaledPaddingRight", "scaledPaddingBottom"};

// The Node-API number conversion: a TypeError for anything but a number.
float convertedFloat(const Napi::Value& value, std::string_view what, NonFinite nonFinite) {
  if (!value.IsNumber()) throw argumentError(value.Env(), "A number was expected");
  return toFloat(value, what, nonFinite);
}

// The four paddings from `first` on: numbers checked and narrowed, anything
// else 0. NaN and the infinities go to the engine, which refuses them with
// "EDITOR.PADDING_NOT_FINITE".
std::array<float, 4> optionalPaddings(const Napi::CallbackInfo& info, std::size_t first) {
  std::array<float, 4> paddings{};
  for (std::size_t i = 0; i < 4; ++i) {
    paddings[i] = optionalFloat(info, first + i, 0.0f, kPaddingNames[i], NonFinite::ToEngine);
  }
  return paddings;
}

// Clamping numbers: missing, undefined and null give the default; other
// values go through the number conversion. Position clamping stores its
// paddings unchecked, so NaN and the infinities are refused here for it;
// zoom clamping tests its limits and paddings itself.
float clampingNumber(const Napi::CallbackInfo& info, std::size_t index, float fallback, std::string_view what,
                     NonFinite nonFinite = NonFinite::Refuse) {
  if (index >= info.Length() || info[index].IsUndefined() || info[index].IsNull()) return fallback;
  return convertedFloat(info[index], what, nonFinite);
}

std::vector<Block> clampingTargets(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsArray()) {
    throw moduleError(info.Env(), qor::ErrorId::BINDING_ARGUMENT_TYPE_INVALID, "An array was expected");
  }
  return napiArrayToBlocks(info[0].As<Napi::Array>());
}

Block clampingBlock(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsNumber()) throw argumentError(info.Env(), "A number was expected");
  return toBlock(info[0]);
}

}  // namespace

Napi::Value EngineWrapper::SetZoomLevel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Block ID and zoom level expected");
  return undefinedResult(info.Env(), api.setZoomLevel(toBlock(info[0]), toFloat(info[1], "camera/zoomLevel", NonFinite::ToEngine)));
}

Napi::Value EngineWrapper::GetZoomLevel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return Napi::Number::New(info.Env(), static_cast<double>(unwrapOrThrow(info.Env(), api.getZoomLevel(block))));
}

Napi::Value EngineWrapper::ZoomToBlock(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::array<float, 4> p = optionalPaddings(info, 1);
  PromiseCall<void> call(info.Env(), "ZoomToBlock");
  api.zoomToBlock(block, p[0], p[1], p[2], p[3], call.completion());
  return call.promise();
}

Napi::Value EngineWrapper::ImmediateZoomToBlock(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  std::array<float, 4> p{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (1 + i < info.Length()) p[i] = convertedFloat(info[1 + i], kPaddingNames[i], NonFinite::ToEngine);
  }
  return undefinedResult(info.Env(), api.immediateZoomToBlock(block, p[0], p[1], p[2], p[3], false, true));
}

Napi::Value EngineWrapper::ZoomToBlockWithAnimation(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  const std::array<float, 4> p = optionalPaddings(info, 1);
  const double duration = optionalDouble(info, 5, 0.5, "duration");
  auto easing = qor::animation::AnimationEasing::EaseInOut;
  if (hasArgument(info, 6, Arg::String)) {
    easing = static_cast<qor::animation::AnimationEasing>(animationEasingFromString(info.Env(), toString(info[6])));
  }
  const bool interruptible = optionalBoolean(info, 7, true);
  // The promise is made once the engine took the request, so that a refused
  // request throws; the engine holds the slot until the animation ends.
  auto slot = std::make_shared<std::function<void(qor::QORResult<void>)>>();
  auto onFinished = [slot]() {
    if (*slot) (*slot)(qor::QORResult<void>());
  };
  unwrapOrThrow(info.Env(), api.zoomToBlockWithAnimation(block, std::move(onFinished), interruptible, p[0], p[1],
                                                         p[2], p[3], duration, easing, true));
  PromiseCall<void> call(info.Env(), "ZoomToBlockWithAnimation");
  *slot = call.completion();
  return call.promise();
}

Napi::Value EngineWrapper::EnableZoomAutoFit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and axis expected");
  const auto axis = static_cast<qor::editor::ZoomAutoFitAxis>(zoomAutoFitAxisFromString(info.Env(), toString(info[1])));
  const std::array<float, 4> p = optionalPaddings(info, 2);
  return undefinedResult(info.Env(), api.enableZoomAutoFit(toBlock(info[0]), axis, p[0], p[1], p[2], p[3]));
}

Napi::Value EngineWrapper::DisableZoomAutoFit(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return undefinedResult(info.Env(), api.disableZoomAutoFit(blockArgument(info)));
}

Napi::Value EngineWrapper::IsZoomAutoFitEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.isZoomAutoFitEnabled(blockArgument(info)));
}

Napi::Value EngineWrapper::MouseWheel(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::Number}, "Delta X and Delta Y expected");
  qor::inputs::MouseWheelEvent event;
  event.deltaX = toFloat(info[0], "deltaX");
  event.deltaY = toFloat(info[1], "deltaY");
  if (hasArgument(info, 2, Arg::Number) && hasArgument(info, 3, Arg::Number)) {
    event.x = toFloat(info[2], "x");
    event.y = toFloat(info[3], "y");
  }
  return Napi::Boolean::New(info.Env(), api.mouseWheel(event));
}

Napi::Value EngineWrapper::SetSceneMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Scene ID and mode string expected");
  const auto mode = static_cast<qor::types::SceneMode>(sceneModeFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setSceneMode(toBlock(info[0]), mode));
}

Napi::Value EngineWrapper::Unstable_enableCameraPositionClamping(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::vector<Block> targets = clampingTargets(info);
  std::array<float, 8> p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = clampingNumber(info, 1 + i, 0.0f, kPaddingNames[i]);
  return undefinedResult(info.Env(), api.unstable_enableCameraPositionClamping(targets, p[0], p[1], p[2], p[3], p[4],
                                                                               p[5], p[6], p[7]));
}

Napi::Value EngineWrapper::Unstable_disableCameraPositionClamping(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return undefinedResult(info.Env(), api.unstable_disableCameraPositionClamping(clampingBlock(info)));
}

Napi::Value EngineWrapper::Unstable_enableCameraZoomClamping(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const std::vector<Block> targets = clampingTargets(info);
  const float minZoom = clampingNumber(info, 1, 0.0f, "minZoomLimit", NonFinite::ToEngine);
  const float maxZoom = clampingNumber(info, 2, std::numeric_limits<float>::max(), "maxZoomLimit",
                                       NonFinite::ToEngine);
  std::array<float, 4> p{};
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = clampingNumber(info, 3 + i, 0.0f, kPaddingNames[i], NonFinite::ToEngine);
  return undefinedResult(info.Env(),
                         api.unstable_enableCameraZoomClamping(targets, minZoom, maxZoom, p[0], p[1], p[2], p[3]));
}

Napi::Value EngineWrapper::Unstable_disableCameraZoomClamping(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return undefinedResult(info.Env(), api.unstable_disableCameraZoomClamping(clampingBlock(info)));
}

Napi::Value EngineWrapper::Unstable_isCameraPositionClampingEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.unstable_isCameraPositionClampingEnabled(clampingBlock(info)));
}

Napi::Value EngineWrapper::Unstable_isCameraZoomClampingEnabled(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  return booleanResult(info.Env(), api.unstable_isCameraZoomClampingEnabled(clampingBlock(info)));
}

}  // namespace dravik_native

namespace dravik_native {

Napi::Value EngineWrapper::FindNearestToViewPortCenterByType(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Scene block ID and block type expected");
  return blocks::blocksResult(info.Env(), api.findNearestToViewPortCenterByType(toBlock(info[0]), toString(info[1])));
}

Napi::Value EngineWrapper::FindNearestToViewPortCenterByKind(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Scene block ID and block kind expected");
  return blocks::blocksResult(info.Env(), api.findNearestToViewPortCenterByKind(toBlock(info[0]), toString(info[1])));
}

}  // namespace dravik_native
