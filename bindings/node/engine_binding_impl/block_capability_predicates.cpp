// Yes-or-no questions about one block: which timing properties it carries,
// and the "has" and "is" forms of the capability and enabled-state queries.
// Each takes the block id alone; an id that names no block throws.
#include "api/qor.h"
#include "bindings/node/engine_binding.h"
#include "bindings/node/engine_binding_impl/block_common.h"

namespace dravik_native {

using namespace blocks;

namespace {

// (block) -> boolean through a facade member.
Napi::Value ask(qor::QOR& api, const Napi::CallbackInfo& info, FlagGetter op) { return getFlag(api, info, op); }

}  // namespace

// ---- Timing ----

Napi::Value EngineWrapper::SupportsDuration(const Napi::CallbackInfo& info) {
  // The engine is looked up while the arguments of ask are evaluated, so a missing engine throws
  // before the block id is tested. The member pointer has to fit FlagGetter: one Block in,
  // QORResult<bool> out. A facade method with another parameter list does not compile here.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsDuration);
}
Napi::Value EngineWrapper::SupportsTimeOffset(const Napi::CallbackInfo& info) {
  // Shares its facade member with HasTimeOffset below, so the two answers cannot drift apart. A
  // change to one of the pair must be made to the other too.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsTimeOffset);
}
Napi::Value EngineWrapper::SupportsTrim(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsTrim);
}
Napi::Value EngineWrapper::SupportsPlaybackTime(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaybackTime);
}
Napi::Value EngineWrapper::SupportsPlaybackControl(const Napi::CallbackInfo& info) {
  // getFlag unwraps the result, so an engine error becomes a JavaScript exception and is not
  // folded into false. False therefore means that the engine answered no.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaybackControl);
}

// ---- "has" ----

Napi::Value EngineWrapper::HasBackgroundColor(const Napi::CallbackInfo& info) {
  // Most "has" forms call a "supports" member: they tell whether the block can carry the property,
  // not whether a value is set.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsBackgroundColor);
}
Napi::Value EngineWrapper::HasBlendMode(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsBlendMode);
}
Napi::Value EngineWrapper::HasDropShadow(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsDropShadow);
}
Napi::Value EngineWrapper::HasDuration(const Napi::CallbackInfo& info) {
  // The same member pointer as SupportsDuration, so both names give the same answer and the same
  // errors for a given id.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsDuration);
}
Napi::Value EngineWrapper::HasEffectEnabled(const Napi::CallbackInfo& info) {
  // Unlike its neighbours, this one and HasFillColor call facade members that are themselves named
  // "has". They have no "supports" twin among the timing methods above.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::hasEffectEnabled);
}
Napi::Value EngineWrapper::HasFillColor(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::hasFillColor);
}
Napi::Value EngineWrapper::HasOpacity(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsOpacity);
}
Napi::Value EngineWrapper::HasPlaceholderBehavior(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaceholderBehavior);
}
Napi::Value EngineWrapper::HasPlaceholderControls(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaceholderControls);
}
Napi::Value EngineWrapper::HasPlaybackControl(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaybackControl);
}
Napi::Value EngineWrapper::HasPlaybackTime(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsPlaybackTime);
}
Napi::Value EngineWrapper::HasShape(const Napi::CallbackInfo& info) {
  // Any arguments after the id are left unread, since getFlag converts only info[0].
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsShape);
}
Napi::Value EngineWrapper::HasTimeOffset(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsTimeOffset);
}
Napi::Value EngineWrapper::HasTrim(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::supportsTrim);
}

// ---- "is" ----

Napi::Value EngineWrapper::IsVisible(const Napi::CallbackInfo& info) {
  // From here on the answer is block state rather than capability, so it can change between two
  // calls as setters run.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::isVisible);
}
Napi::Value EngineWrapper::IsClipped(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::isClipped);
}
Napi::Value EngineWrapper::IsFillEnabled(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::isFillEnabled);
}
// The same question as isFillEnabled under the colour name.
Napi::Value EngineWrapper::IsFillColorEnabled(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::isFillEnabled);
}
Napi::Value EngineWrapper::SetFillColorEnabled(const Napi::CallbackInfo& info) {
  // The one writer among these queries. It needs two arguments and so goes through setFlag, which
  // tests both types before converting either: (7, 1) is refused because 1 is a number, not a
  // boolean. On success it returns undefined.
  return setFlag(engineOrThrow(info.Env()), info, &qor::QOR::setFillColorEnabled, "Block ID and boolean expected");
}
Napi::Value EngineWrapper::IsStrokeEnabled(const Napi::CallbackInfo& info) {
  // The facade names this query with "get", but its signature is that of the other flag getters,
  // so it passes through ask unchanged.
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::getStrokeEnabled);
}
Napi::Value EngineWrapper::IsBlurEnabled(const Napi::CallbackInfo& info) {
  return ask(engineOrThrow(info.Env()), info, &qor::QOR::isBlurEnabled);
}

}  // namespace dravik_native
