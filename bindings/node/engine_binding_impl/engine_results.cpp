/*
 * Turns engine errors into JavaScript errors that carry a message and a code. Before the message
 * is built, numbers that were narrowed to float are put back as the host passed them, and the
 * texts are written again from the error catalogue. Errors raised by the module itself get their
 * code through giveCode instead.
 */
#include "bindings/node/engine_binding_impl/engine_results.h"

#include <algorithm>
#include <string>
#include <variant>

#include "bindings/node/engine_binding_impl/checked_numbers.h"

namespace dravik_native {

qor::Error withNumbersAsPassed(const qor::Error& error) {
  const NarrowedNumbers* narrowed = NarrowedNumbers::current();
  if (narrowed == nullptr || error.entries().empty()) return error;
  // The work is done on a copy, so each early return below can still give the untouched error.
  qor::Error named = error;
  qor::ErrorInfo& info = named.entries().front().info;
  bool changed = false;
  for (auto& [name, argument] : info.params) {
    auto* number = std::get_if<double>(&argument);
    if (number == nullptr) continue;
    // A host's 0.1 held as a float reads 0.10000000149011612; the lookup by that value finds the
    // 0.1 to show.
    if (auto passed = narrowed->passedFor(*number)) {
      *number = *passed;
      changed = true;
    }
  }
  if (!changed) return error;
  const auto catalogue = qor::errorCatalogue();
  // The binary search needs the catalogue sorted by id. An id that is not found keeps the original
  // error, since there is no template to write from.
  const auto found =
      std::lower_bound(catalogue.begin(), catalogue.end(), info.id,
                       [](const qor::ErrorDefinition& entry, const std::string& id) { return entry.id < id; });
  if (found == catalogue.end() || found->id != info.id) return error;
  info.message = qor::formatErrorTemplate(found->message, info.params, found->id);
  info.hint = qor::formatErrorTemplate(found->hint, info.params, found->id);
  return named;
}


Napi::Error moduleError(Napi::Env env, qor::ErrorId id, const std::string& message) {
  Napi::Error error = Napi::Error::New(env, message);
  giveCode(error, id);
  return error;
}

void giveCode(const Napi::Error& error, qor::ErrorId id) {
  const Napi::Value value = error.Value();
  if (!value.IsObject()) return;
  const auto object = value.As<Napi::Object>();
  // An existing code is kept, so calling this twice does no harm.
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
  // The id is read from the original error, as the renaming changes only parameters and texts.
  // Without an id no code is set.
  if (!error.id().empty()) thrown.Set("code", Napi::String::New(env, std::string(error.id())));
  return thrown;
}

}  // namespace dravik_native
