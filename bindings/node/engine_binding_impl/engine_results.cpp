#include "bindings/node/engine_binding_impl/engine_results.h"

#include <algorithm>
#include <string>
#include <variant>

#include "bindings/node/engine_binding_impl/checked_numbers.h"

namespace dravik_native {

namespace {

const qor::ErrorDefinition* definitionOf(const std::string& id) {
  const auto catalogue = qor::errorCatalogue();
  const auto found =
      std::lower_bound(catalogue.begin(), catalogue.end(), id,
                       [](const qor::ErrorDefinition& entry, const std::string& key) { return entry.id < key; });
  return found == catalogue.end() || found->id != id ? nullptr : &*found;
}

// Whether the words of an error give a number and nothing it belongs to:
// "The value {value} must be a finite number.".
bool namesTheNumberAlone(const qor::ErrorDefinition& definition) {
  return definition.placeholders.size() == 1 && definition.message.starts_with("The value {value}");
}

}  // namespace

// The error as the host passed its numbers: a number of the first entry
// that the current call narrowed to the float the engine held is named as
// passed, and the entry's message and hint are written again with it; a NaN
// or infinity the call passed on to the engine's own test gets its key as
// the entry's context where the engine's words give the number alone
// ("[position/x] The value nan must be a finite number.").
qor::Error withNumbersAsPassed(const qor::Error& error) {
  const CallNumbers* numbers = CallNumbers::current();
  if (numbers == nullptr || error.entries().empty()) return error;
  qor::Error named = error;
  qor::ErrorEntry& entry = named.entries().front();
  qor::ErrorInfo& info = entry.info;
  const qor::ErrorDefinition* definition = definitionOf(info.id);
  if (definition == nullptr) return error;
  bool changed = false;
  for (auto& [name, argument] : info.params) {
    auto* number = std::get_if<double>(&argument);
    if (number == nullptr) continue;
    if (auto passed = numbers->passedFor(*number)) {
      *number = *passed;
      changed = true;
    }
    const auto key = numbers->keyOfPassedOn(*number);
    if (key && entry.context.empty() && namesTheNumberAlone(*definition)) entry.context = std::string(*key);
  }
  if (changed) {
    info.message = qor::formatErrorTemplate(definition->message, info.params, definition->id);
    info.hint = qor::formatErrorTemplate(definition->hint, info.params, definition->id);
  }
  return named;
}

Napi::Error moduleError(Napi::Env env, qor::ErrorId id, const std::string& message) {
  Napi::Error error = Napi::Error::New(env, message);
  giveCode(error, id);
  return error;
}

Napi::Error catalogueError(Napi::Env env, qor::ErrorId id, const std::string& context) {
  qor::Error error = qor::makeError(id);
  error.entries().front().context = context;
  return engineError(env, error);
}

void giveCode(const Napi::Error& error, qor::ErrorId id) {
  const Napi::Value value = error.Value();
  if (!value.IsObject()) return;
  const auto object = value.As<Napi::Object>();
  if (object.Get("code").IsUndefined()) {
    object.Set("code", Napi::String::New(error.Env(), std::string(qor::errorDefinition(id).id)));
  }
}

Napi::TypeError argumentError(Napi::Env env, const std::string& message) {
  Napi::TypeError error = Napi::TypeError::New(env, message);
  giveCode(error, qor::ErrorId::BINDING_ARGUMENT_TYPE_INVALID);
  return error;
}

Napi::Error engineError(Napi::Env env, const qor::Error& error) {
  Napi::Error thrown = Napi::Error::New(env, withNumbersAsPassed(error).getMessage());
  if (!error.id().empty()) thrown.Set("code", Napi::String::New(env, std::string(error.id())));
  return thrown;
}

}  // namespace dravik_native
