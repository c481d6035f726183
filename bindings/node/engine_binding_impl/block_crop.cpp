// Content fill mode, alignments and crop of a block. The support test and
// the three enumeration getters read the scene's entity service directly;
// the getters name any stored value outside the enumeration by the parser's
// default, so the name always goes back through the setter.
#include <array>
#include <cstdint>

#include "api/qor.h"
#include "api/types.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// The index is the enumeration's numeric value: 0 is Crop, 1 Cover, 2 Contain. The entries must
// stay in the order of the engine's enumeration, because enumName looks them up by position and
// reordering them would silently return wrong names.
constexpr std::array<const char*, 3> kModeNames = {"Crop", "Cover", "Contain"};
constexpr std::array<const char*, 3> kHorizontalNames = {"Left", "Center", "Right"};
// Differs from the horizontal table only at the ends; "Center" is index 1 in both, and it is also
// the fallback that both alignment getters pass.
constexpr std::array<const char*, 3> kVerticalNames = {"Top", "Center", "Bottom"};

// The name of a one-byte enumeration value; `fallback` for values past the
// table.
template <typename E>
Napi::Value enumName(Napi::Env env, const qor::QORResult<E>& result, const std::array<const char*, 3>& names,
                     const char* fallback) {
  // An engine error throws here, so the fallback stands only for an odd stored value and never
  // hides a failed read. The unsigned cast makes the single upper bound below enough.
  const auto value = static_cast<std::uint8_t>(unwrapOrThrow(env, result));
  // With kModeNames, value 2 gives "Contain", while 3 equals the table size and gives the
  // fallback.
  return Napi::String::New(env, value < names.size() ? names[value] : fallback);
}

}  // namespace

Napi::Value EngineWrapper::SupportsContentFillMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // The same steps as getFlag written out: the id is tested, then the engine's answer is unwrapped
  // or thrown.
  const Block block = blockArgument(info);
  return booleanResult(info.Env(), api.supportsContentFillMode(block));
}

// Hands on the same call info, so arguments, result and errors match the method it calls.
Napi::Value EngineWrapper::HasContentFillMode(const Napi::CallbackInfo& info) { return SupportsContentFillMode(info); }

Napi::Value EngineWrapper::GetContentFillMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // The fallback "Crop" is also entry 0 of the table, so an answer of "Crop" may stand for a
  // stored 0 or for a value past the end.
  return enumName(info.Env(), api.getContentFillMode(block), kModeNames,
                  "Crop");
}

Napi::Value EngineWrapper::SetContentFillMode(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Both types are tested before either argument is converted, so a mistyped mode is refused
  // before the id is even turned into a block.
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and mode expected");
  const Block block = toBlock(info[0]);
  // The cast itself checks nothing: the number the parser returns must mean the same mode in
  // qor::types::ContentFillMode and in kModeNames, or a mode set by one name would read back under
  // another.
  const auto mode = static_cast<qor::types::ContentFillMode>(contentFillModeFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setContentFillMode(block, mode));
}

Napi::Value EngineWrapper::GetContentFillHorizontalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // Here the fallback is the middle entry, not entry 0 as for the mode.
  return enumName(info.Env(), api.getContentFillHorizontalAlignment(block),
                  kHorizontalNames, "Center");
}

Napi::Value EngineWrapper::SetContentFillHorizontalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and alignment expected");
  const Block block = toBlock(info[0]);
  // The parser's numbering has to agree with kHorizontalNames, where 0 is Left and 2 is Right.
  const auto alignment = static_cast<qor::types::HorizontalContentFillAlignment>(
      horizontalContentFillAlignmentFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setContentFillHorizontalAlignment(block, alignment));
}

Napi::Value EngineWrapper::GetContentFillVerticalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return enumName(info.Env(), api.getContentFillVerticalAlignment(block),
                  kVerticalNames, "Center");
}

Napi::Value EngineWrapper::SetContentFillVerticalAlignment(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  checkArguments(info, {Arg::Number, Arg::String}, "Block ID and alignment expected");
  const Block block = toBlock(info[0]);
  // Horizontal and vertical names have separate parsers and enumerations, since "Left" and "Top"
  // share the number 0 and only the type keeps them apart.
  const auto alignment = static_cast<qor::types::VerticalContentFillAlignment>(
      verticalContentFillAlignmentFromString(info.Env(), toString(info[1])));
  return undefinedResult(info.Env(), api.setContentFillVerticalAlignment(block, alignment));
}

Napi::Value EngineWrapper::SupportsCrop(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::supportsCrop);
}

// An alias by delegation, so a change to SupportsCrop carries over to this name.
Napi::Value EngineWrapper::HasCrop(const Napi::CallbackInfo& info) { return SupportsCrop(info); }

Napi::Value EngineWrapper::ResetCrop(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // Only the id is read. An engine refusal comes back as an exception through undefinedResult.
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.resetCrop(block));
}

// The minimum scale ratio is optional: any second argument that is not a
// number counts as absent (ratio 1).
Napi::Value EngineWrapper::AdjustCropToFillFrame(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  // The id has been tested by now, so a bad id throws whatever the ratio is. (7) and (7, "2") both
  // pass 1 to the engine, but NaN is of type number, so it does not count as absent and goes on to
  // the engine.
  const float ratio = optionalFloat(info, 1, 1.0f, "minScaleRatio", NonFinite::ToEngine);
  return undefinedResult(info.Env(), api.adjustCropToFillFrame(block, ratio));
}

Napi::Value EngineWrapper::GetCropRotation(const Napi::CallbackInfo& info) {
  // The value is handed over as the engine holds it; no unit is converted here or in the setter.
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropRotation);
}
Napi::Value EngineWrapper::SetCropRotation(const Napi::CallbackInfo& info) {
  // The first text is the message for arguments of the wrong type, the second names the property
  // when the conversion refuses the value. ToEngine replaces setFloat's default of refusing NaN
  // and the infinities, leaving them to the engine's setter.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropRotation, "Block ID and rotation expected",
                  "crop/rotation", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetCropScaleX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropScaleX);
}
Napi::Value EngineWrapper::SetCropScaleX(const Napi::CallbackInfo& info) {
  // Each axis has its own call and property key, so writing X passes no Y value to the engine.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropScaleX, "Block ID and scale expected",
                  "crop/scaleX", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetCropScaleY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropScaleY);
}
Napi::Value EngineWrapper::SetCropScaleY(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropScaleY, "Block ID and scale expected",
                  "crop/scaleY", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetCropScaleRatio(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropScaleRatio);
}
Napi::Value EngineWrapper::SetCropScaleRatio(const Napi::CallbackInfo& info) {
  // A separate facade property, not worked out here from the X and Y scales.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropScaleRatio, "Block ID and ratio expected",
                  "crop/scaleRatio", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetCropTranslationX(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropTranslationX);
}
Napi::Value EngineWrapper::SetCropTranslationX(const Napi::CallbackInfo& info) {
  // The value is narrowed to single precision, so a translation of 0.1 reads back as
  // 0.10000000149011612, and callers should not compare it for exact equality.
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropTranslationX, "Block ID and translation expected",
                  "crop/translationX", NonFinite::ToEngine);
}
Napi::Value EngineWrapper::GetCropTranslationY(const Napi::CallbackInfo& info) {
  return getFloat(engineOrThrow(info.Env()), info, &qor::QOR::getCropTranslationY);
}
Napi::Value EngineWrapper::SetCropTranslationY(const Napi::CallbackInfo& info) {
  return setFloat(engineOrThrow(info.Env()), info, &qor::QOR::setCropTranslationY, "Block ID and translation expected",
                  "crop/translationY", NonFinite::ToEngine);
}

Napi::Value EngineWrapper::IsCropAspectRatioLocked(const Napi::CallbackInfo& info) {
  return getFlag(engineOrThrow(info.Env()), info, &qor::QOR::isCropAspectRatioLocked);
}
Napi::Value EngineWrapper::SetCropAspectRatioLocked(const Napi::CallbackInfo& info) {
  // The flag must be a real boolean; 0 or a missing argument gives this message and leaves the
  // lock as it was.
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setCropAspectRatioLocked,
                 "Block ID and locked value expected");
}

Napi::Value EngineWrapper::FlipCropHorizontal(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  // A flip takes no target state, only the id, so a caller cannot ask for "flipped" or "not
  // flipped", and a second argument would be ignored.
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.flipCropHorizontal(block));
}
Napi::Value EngineWrapper::FlipCropVertical(const Napi::CallbackInfo& info) {
  auto& api = engineOrThrow(info.Env());
  const Block block = blockArgument(info);
  return undefinedResult(info.Env(), api.flipCropVertical(block));
}

}  // namespace dravik_native
