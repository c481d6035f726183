// Carrying a result between the engine's flavour (Result) and the facade's
// (QORResult) with its value or its error unchanged.
#pragma once

#include <utility>

#include "engine/result/result.h"

namespace qor {

template <typename T>
QORResult<T> toFacadeResult(const Result<T>& result) {
  if (!result.hasValue()) return QORResult<T>(result.error());
  if constexpr (std::is_void_v<T>) {
    return QORResult<T>();
  } else {
    return QORResult<T>(*result);
  }
}

template <typename T>
Result<T> toEngineResult(const QORResult<T>& result) {
  if (!result.hasValue()) return Result<T>(result.error());
  if constexpr (std::is_void_v<T>) {
    return Result<T>();
  } else {
    return Result<T>(*result);
  }
}

// A completion of the engine's flavour that hands its result, converted, to
// `callback` (a facade completion).
template <typename T, typename Callback>
auto facadeCompletion(Callback callback) {
  return [callback = std::move(callback)](const Result<T>& result) { callback(toFacadeResult(result)); };
}

}  // namespace qor
