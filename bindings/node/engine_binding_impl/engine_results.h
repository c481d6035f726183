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
// The error with the numbers of the method call running on this thread as
// the host passed them (checked_numbers.h: CallNumbers), as engineError
// names them; unchanged outside a call. A completion the engine calls
// before the method returns keeps its error so for the promise.
qor::Error withNumbersAsPassed(const qor::Error& error);

// An Error of the module's own making: `message` as it is, and as `code`
// the catalogue id of `id`, as every error the module raises carries one
// (a TypeError of the argument checks "BINDING.ARGUMENT_TYPE_INVALID", its
// own class kept). For the fixed texts the module's methods are known by
// ("Engine has been disposed", the names of a retired method's successor).
Napi::Error moduleError(Napi::Env env, qor::ErrorId id, const std::string& message);
// The module's refusal `id` in the catalogue's words, as an engine error
// gives them (a line feed after), with what the module found out in square
// brackets before them when `context` is not empty ("[A chunk of 140000000
// values is more than ...] The result is larger than a JavaScript value
// holds.").
Napi::Error catalogueError(Napi::Env env, qor::ErrorId id, const std::string& context = std::string());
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
