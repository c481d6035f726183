// Engine results in JavaScript: an engine error as a JavaScript Error, and
// unwrapOrThrow, which gives a result's value or throws its error.
#pragma once

#include <napi.h>

#include <string>
#include <utility>

#include "api/types.h"

namespace dravik_native {

// The JavaScript Error for an engine error: its message is the error's
// getMessage() text (context in brackets, message, one line feed), its
// `code` the error's catalogue id ("BLOCK.PROPERTY_VALUE_OUT_OF_RANGE").
Napi::Error engineError(Napi::Env env, const qor::Error& error);
// The error as the host passed its numbers: a number of its first entry that
// the method call running on this thread narrowed to the float the engine
// held is named as passed (its message and hint written again). A promise's
// refusal made during the call is named so before it waits for the
// JavaScript thread, where no call's numbers are current any more.
qor::Error withNumbersAsPassed(const qor::Error& error);

// An Error of the module's own making: `message` as it is, and as `code`
// the catalogue id of `id`, as every error the module raises carries one
// (a TypeError of the argument checks "BINDING.ARGUMENT_TYPE_INVALID", its
// own class kept).
Napi::Error moduleError(Napi::Env env, qor::ErrorId id, const std::string& message);
// The code a thrown error carries, set to `id`'s when it has none yet.
void giveCode(const Napi::Error& error, qor::ErrorId id);
// The TypeError of an argument check, with `message` and the code
// "BINDING.ARGUMENT_TYPE_INVALID".
Napi::TypeError argumentError(Napi::Env env, const std::string& message);

// The value of a result, or the engine error thrown as a JavaScript Error.
template <typename T>
T unwrapOrThrow(Napi::Env env, const qor::QORResult<T>& result) {
  if (!result.hasValue()) throw engineError(env, result.error());
  return *result;
}
template <typename T>
T unwrapOrThrow(Napi::Env env, qor::QORResult<T>&& result) {
  if (!result.hasValue()) throw engineError(env, result.error());
  return std::move(*result);
}
inline void unwrapOrThrow(Napi::Env env, const qor::QORResult<void>& result) {
  if (!result.hasValue()) throw engineError(env, result.error());
}
inline void unwrapOrThrow(Napi::Env env, qor::QORResult<void>&& result) {
  if (!result.hasValue()) throw engineError(env, result.error());
}

}  // namespace dravik_native
