// The result of a fallible operation: its value or its qor::Error.
#pragma once

#include <expected>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/result/error.h"

namespace qor::result {

namespace detail {
// End the process after printing what was misused (a programming fault).
// Kept out of line so that this header needs no formatting library.
[[noreturn]] void abortMisuse(const char* what);
[[noreturn]] void abortValueOfError(const Error& error);

template <typename T>
struct StorageOf {
  using type = T;
};
template <>
struct StorageOf<void> {
  using type = void;
};
}  // namespace detail

// Declared ahead because the ResultType concept has to name the template before the class uses
// that concept in a constructor.
template <typename T, typename E, bool Nodiscard>
class ResultOrErrorBase;

namespace detail {
// Whether U is one of the result types (either flavour, any value type).
template <typename T, typename E, bool Nodiscard>
std::true_type isResult(const ResultOrErrorBase<T, E, Nodiscard>*);
// Fallback overload for types that are not results. A ResultOrError pointer prefers the overload
// above, since converting to a base pointer ranks over converting to void. Neither function has a
// body; they are used only inside decltype.
std::false_type isResult(const void*);
template <typename U>
concept ResultType = decltype(isResult(static_cast<U*>(nullptr)))::value;
}  // namespace detail

template <typename T, typename E = Error, bool Nodiscard = true>
class ResultOrErrorBase {
 public:
  using StorageT = typename detail::StorageOf<T>::type;
  using Expected = std::expected<StorageT, E>;

  ResultOrErrorBase() requires std::is_void_v<T> : storage_() {}
  // Errors and results are excluded so that they reach their own constructors. Without this, a
  // Result<bool> made from a QORResult<bool> holding false would go through the explicit operator
  // bool and store true.
  template <typename U = StorageT>
    requires(!std::is_void_v<T> && std::is_constructible_v<StorageT, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, E> && !detail::ResultType<std::remove_cvref_t<U>>)
  ResultOrErrorBase(U&& value) : storage_(std::in_place, std::forward<U>(value)) {}
  ResultOrErrorBase(E error) : storage_(std::unexpect, std::move(error)) {}
  explicit ResultOrErrorBase(Expected storage) : storage_(std::move(storage)) {}
  // The same value or error, taken over from the other flavour (a caller
  // that may drop the result passes on an engine result unchanged).
  template <bool Other>
    requires(Other != Nodiscard)
  ResultOrErrorBase(ResultOrErrorBase<T, E, Other>&& other) : storage_(std::move(other.expected())) {}

  bool hasValue() const { return storage_.has_value(); }
  explicit operator bool() const { return hasValue(); }

  // On an error this prints the whole chain and aborts. For a void T no return statement remains,
  // so the call is just the check.
  decltype(auto) value() & {
    if (!hasValue()) failValue();
    if constexpr (!std::is_void_v<T>) return (*storage_);
  }
  decltype(auto) value() const& {
    if (!hasValue()) failValue();
    if constexpr (!std::is_void_v<T>) return (*storage_);
  }
  // Returns a reference into this result, not a new object, so it must be used before the result
  // goes away.
  decltype(auto) value() && {
    if (!hasValue()) failValue();
    if constexpr (!std::is_void_v<T>) return std::move(*storage_);
  }

  // A template on U so that a void T drops the operator instead of forming the invalid type void&.
  // Unlike value(), the operators abort with a fixed text and no error chain.
  template <typename U = T>
    requires(!std::is_void_v<U>)
  U& operator*() & {
    if (!hasValue()) detail::abortMisuse("tried to use the Result of an object with error");
    return *storage_;
  }
  template <typename U = T>
    requires(!std::is_void_v<U>)
  const U& operator*() const& {
    if (!hasValue()) detail::abortMisuse("tried to use the Result of an object with error");
    return *storage_;
  }
  template <typename U = T>
    requires(!std::is_void_v<U>)
  U&& operator*() && {
    if (!hasValue()) detail::abortMisuse("tried to use the Result of an object with error");
    return std::move(*storage_);
  }
  // Also callable on a temporary result; the pointer then lasts only until the end of the full
  // expression.
  template <typename U = T>
    requires(!std::is_void_v<U>)
  U* operator->() {
    if (!hasValue()) detail::abortMisuse("tried to use the Result of an object with error");
    return &*storage_;
  }
  template <typename U = T>
    requires(!std::is_void_v<U>)
  const U* operator->() const {
    if (!hasValue()) detail::abortMisuse("tried to use the Result of an object with error");
    return &*storage_;
  }

  E& error() & {
    if (hasValue()) detail::abortMisuse("tried to use the Error of an object with a Result");
    return storage_.error();
  }
  const E& error() const& {
    if (hasValue()) detail::abortMisuse("tried to use the Error of an object with a Result");
    return storage_.error();
  }
  // Hands the error out for moving. The result still counts as failed afterwards, but a moved-from
  // Error has no entries left.
  E&& error() && {
    if (hasValue()) detail::abortMisuse("tried to use the Error of an object with a Result");
    return std::move(storage_.error());
  }

  // The value, or `fallback` when the result holds an error.
  template <typename U>
    requires(!std::is_void_v<T>)
  StorageT valueOr(U&& fallback) const& {
    // Copies the stored value, so T must be copyable. The fallback is converted only on an error:
    // "x" becomes a std::string for a string result.
    return hasValue() ? *storage_ : static_cast<StorageT>(std::forward<U>(fallback));
  }

  // Bypasses the abort checks, so test the state first. The constructor from the other flavour
  // needs it, because that flavour is a separate class with its own private storage.
  Expected& expected() { return storage_; }
  const Expected& expected() const { return storage_; }

  // Adapts a producer that reports failure as free text.
  template <typename U>
  static Expected makeStorageFromExpected(const std::expected<U, std::string>& source,
                                          std::source_location location = std::source_location::current()) {
    if (source.has_value()) {
      // A void result keeps only the success and drops any value the source had.
      if constexpr (std::is_void_v<T>) {
        return Expected();
      } else {
        return Expected(std::in_place, static_cast<StorageT>(*source));
      }
    }
    // The text becomes the "message" parameter. E must therefore be constructible from an id,
    // parameters and a location, as Error is.
    return Expected(std::unexpect,
                    E(ErrorId::UTILS_STD_EXPECTED_STRING_ERROR, {{"message", source.error()}}, location));
  }

 private:
  // Only qor::Error has a chain to print; another error type gets the fixed text.
  [[noreturn]] void failValue() const {
    if constexpr (std::is_same_v<E, Error>) {
      detail::abortValueOfError(storage_.error());
    } else {
      detail::abortMisuse("Tried to use the Result of an object with error");
    }
  }

  Expected storage_;
};

// The attribute makes compilers warn when a returned result is ignored; the specialization for
// false below leaves it out.
template <typename T, typename E = Error, bool Nodiscard = true>
class [[nodiscard]] ResultOrError : public ResultOrErrorBase<T, E, true> {
 public:
  using ResultOrErrorBase<T, E, true>::ResultOrErrorBase;
};

template <typename T, typename E>
class ResultOrError<T, E, false> : public ResultOrErrorBase<T, E, false> {
 public:
  using ResultOrErrorBase<T, E, false>::ResultOrErrorBase;
};

}  // namespace qor::result

namespace qor {
template <typename T>
using Result = result::ResultOrError<T, Error, true>;
template <typename T>
using QORResult = result::ResultOrError<T, Error, false>;

// Shorthand for creating an error at the caller's location.
inline Error makeError(ErrorId id, ErrorParameters params = {},
                       std::source_location location = std::source_location::current()) {
  // The location is passed on explicitly, because the default argument of Error's constructor
  // would record this line.
  return Error(id, std::move(params), location);
}
}  // namespace qor

// Propagates an error result: `QOR_TRY(auto x, expr);` or `QOR_TRY_VOID(expr);`
#define QOR_CONCAT_IMPL(a, b) a##b
#define QOR_CONCAT(a, b) QOR_CONCAT_IMPL(a, b)
// Expands to several statements so that `decl` stays visible to the caller. It therefore needs
// braces under an if, and two uses cannot share a line. The expression is evaluated once, and its
// error converts to the enclosing function's result type, whatever value type that has.
#define QOR_TRY_IMPL(tmp, decl, expr)        \
  auto tmp = (expr);                         \
  if (!tmp.hasValue()) return std::move(tmp).error(); \
  decl = std::move(tmp).value()
#define QOR_TRY(decl, expr) QOR_TRY_IMPL(QOR_CONCAT(qorTry_, __LINE__), decl, expr)
// The loop makes this a single statement with its own scope, so one fixed variable name is enough.
#define QOR_TRY_VOID(expr)                                          \
  do {                                                              \
    auto qorTryVoid_ = (expr);                                      \
    if (!qorTryVoid_.hasValue()) return std::move(qorTryVoid_).error(); \
  } while (0)
