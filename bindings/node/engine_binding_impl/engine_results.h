// Engine results in JavaScript: an engine error as a JavaScript Error, and
// unwrapOrThrow, which gives a result's value or throws its error.
#pragma once

#include <napi.h>

#include <utility>

#include "api/types.h"

namespace dravik_native {

// The JavaScript Error for an engine error: its message is the error's
// getMessage() text (context in brackets, message, line feed).
Napi::Error engineError(Napi::Env env, const qor::Error& error);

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
